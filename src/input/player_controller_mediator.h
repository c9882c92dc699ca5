// Forwards the player controller's registration and removal to it.
#pragma once

#include "core/base_mediator.h"
#include "input/player_controller_view.h"

class PlayerControllerMediator : public BaseMediator {
 public:
  engine::Ref<PlayerControllerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
