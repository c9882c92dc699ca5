/*
 * Forwards registration and removal to the rope end's view, whose two handlers are empty.
 */
#pragma once

#include "character/rope/cord_rope_end_view.h"
#include "core/base_mediator.h"

class CordRopeEndMediator : public BaseMediator {
 public:
  engine::Ref<CordRopeEndView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
