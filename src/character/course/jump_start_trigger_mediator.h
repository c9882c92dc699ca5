/*
 * Forwards registration and removal to the jump-start view; View must be set before either call.
 */
#pragma once

#include "character/course/jump_start_trigger_view.h"
#include "core/base_mediator.h"

class JumpStartTriggerMediator : public BaseMediator {
 public:
  engine::Ref<JumpStartTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
