/*
 * Relays registration and removal to the wall view, whose own handlers are empty.
 */
#pragma once

#include "character/course/wall_slider_view.h"
#include "core/base_mediator.h"

class WallSliderMediator : public BaseMediator {
 public:
  engine::Ref<WallSliderView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
