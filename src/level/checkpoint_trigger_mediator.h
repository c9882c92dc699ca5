/*
 * Passes registration on to the checkpoint view, which fetches its collider then. View must be set
 * beforehand.
 */
#pragma once

#include "core/base_mediator.h"
#include "level/checkpoint_trigger_view.h"

class CheckpointTriggerMediator : public BaseMediator {
 public:
  engine::Ref<CheckpointTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
