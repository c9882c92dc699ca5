/*
 * Passes registration to the rope view, which subscribes to solver contacts then and unsubscribes
 * on removal.
 */
#pragma once

#include "character/rope/cord_rope_view.h"
#include "core/base_mediator.h"

class CordRopeMediator : public BaseMediator {
 public:
  engine::Ref<CordRopeView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
