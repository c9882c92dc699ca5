/*
 * Passes its own registration and removal on to the world view.
 */
#pragma once

#include "core/base_mediator.h"
#include "level/world_view.h"

class WorldMediator : public BaseMediator {
 public:
  engine::Ref<WorldView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
