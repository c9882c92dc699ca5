/*
 * Passes the mediator's register and remove callbacks straight on to its UILosePopUpView.
 */
#pragma once

#include "core/base_mediator.h"
#include "ui/ui_lose_pop_up_view.h"

class UILosePopUpMediator : public BaseMediator {
 public:
  engine::Ref<UILosePopUpView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
