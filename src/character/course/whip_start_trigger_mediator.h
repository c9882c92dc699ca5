/*
 * Registration through here runs the view's level-data checks; View must be set by then.
 */
#pragma once

#include "character/course/whip_start_trigger_view.h"
#include "core/base_mediator.h"

class WhipStartTriggerMediator : public BaseMediator {
 public:
  engine::Ref<WhipStartTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
