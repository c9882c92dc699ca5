/*
 * Relays both lifecycle calls to the view, whose OnRegister checks its pivot and platform nodes.
 */
#pragma once

#include "character/course/jump_left_trigger_view.h"
#include "core/base_mediator.h"

class JumpLeftTriggerMediator : public BaseMediator {
 public:
  engine::Ref<JumpLeftTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
