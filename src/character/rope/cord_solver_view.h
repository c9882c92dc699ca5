// Marks the rope solver's object for the rope command; no behaviour.
#pragma once

#include "core/base_view.h"

class CordSolverView : public BaseView {
 public:
  void OnRegister() override {}
  void OnRemove() override {}
};
