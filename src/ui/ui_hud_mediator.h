/*
 * Passes the mediator's register and remove callbacks straight on to its UIHUDView.
 */
#pragma once

#include "core/base_mediator.h"
#include "ui/ui_hud_view.h"

class UIHUDMediator : public BaseMediator {
 public:
  engine::Ref<UIHUDView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
