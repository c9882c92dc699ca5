/*
 * Relays both lifecycle calls to the chest view, whose handlers are empty; the finish volume opens
 * it.
 */
#pragma once

#include "core/base_mediator.h"
#include "level/treasure_view.h"

class TreasureMediator : public BaseMediator {
 public:
  engine::Ref<TreasureView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
