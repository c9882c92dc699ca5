/*
 * Relays both lifecycle calls to the death view, whose handlers are empty; its work is in
 * OnTriggerEnter.
 */
#pragma once

#include "core/base_mediator.h"
#include "level/death_trigger_view.h"

class DeathTriggerMediator : public BaseMediator {
 public:
  engine::Ref<DeathTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
