/*
 * Relays registration and removal to the level view, which adds and drops its dispatcher listeners
 * there.
 */
#pragma once

#include "core/base_mediator.h"
#include "level/level_view.h"

class LevelMediator : public BaseMediator {
 public:
  engine::Ref<LevelView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
