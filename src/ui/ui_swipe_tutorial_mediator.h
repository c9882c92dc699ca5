/*
 * Passes the mediator's register and remove callbacks straight on to its UISwipeTutorialView.
 */
#pragma once

#include "core/base_mediator.h"
#include "ui/ui_swipe_tutorial_view.h"

class UISwipeTutorialMediator : public BaseMediator {
 public:
  engine::Ref<UISwipeTutorialView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
