/*
 * Drives the view's lifecycle: its node check runs when this mediator registers, through View.
 */
#pragma once

#include "character/course/jump_right_trigger_view.h"
#include "core/base_mediator.h"

class JumpRightTriggerMediator : public BaseMediator {
 public:
  engine::Ref<JumpRightTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
