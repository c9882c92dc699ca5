#pragma once

#include "character/character_view.h"
#include "core/base_mediator.h"

class CharacterMediator : public BaseMediator {
 public:
  engine::Ref<CharacterView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
