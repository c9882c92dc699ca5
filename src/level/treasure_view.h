// The chest at the finish: Open() sets its animator's "Open" trigger.
#pragma once

#include "core/base_view.h"
#include "platform/animation/animation.h"

class TreasureView : public BaseView {
 public:
  engine::Ref<engine::Animator> animator;  // template

  void OnRegister() override {}
  void OnRemove() override {}
  void Open();
};
