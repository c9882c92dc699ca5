// Marks the root of the world template: the node a stage is built under.
#pragma once

#include "core/base_view.h"

class WorldView : public BaseView {
 public:
  void OnRegister() override {}
  void OnRemove() override {}
};
