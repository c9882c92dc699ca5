/*
 * Ties the slide view's PlayerSlide listening to the mediator's lifetime; View must be set first.
 */
#pragma once

#include "character/course/slide_trigger_view.h"
#include "core/base_mediator.h"

class SlideTriggerMediator : public BaseMediator {
 public:
  engine::Ref<SlideTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
