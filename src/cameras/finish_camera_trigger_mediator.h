/*
 * Passes the mediator's registration and removal on to the finish trigger's view, whose handlers
 * are empty.
 */
#pragma once

#include "cameras/finish_camera_trigger_view.h"
#include "core/base_mediator.h"

class FinishCameraTriggerMediator : public BaseMediator {
 public:
  engine::Ref<FinishCameraTriggerView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
