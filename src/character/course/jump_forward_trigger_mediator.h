/*
 * Passes registration and removal on to the view, so View must be bound before OnRegister.
 */
#pragma once

#include "character/course/jump_forward_trigger_view.h"
#include "core/base_mediator.h"

class JumpForwardTriggerMediator : public BaseMediator {
 public:
  engine::Ref<JumpForwardTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
