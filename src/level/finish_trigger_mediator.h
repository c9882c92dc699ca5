/*
 * Passes registration on to the finish view, which then fetches the collider it later switches
 * off.
 */
#pragma once

#include "core/base_mediator.h"
#include "level/finish_trigger_view.h"

class FinishTriggerMediator : public BaseMediator {
 public:
  engine::Ref<FinishTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
