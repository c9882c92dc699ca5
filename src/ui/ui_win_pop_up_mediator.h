/*
 * Passes the mediator's register and remove callbacks straight on to its UIWinPopUpView.
 */
#pragma once

#include "core/base_mediator.h"
#include "ui/ui_win_pop_up_view.h"

class UIWinPopUpMediator : public BaseMediator {
 public:
  engine::Ref<UIWinPopUpView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
