/*
 * Passes the mediator's registration and removal on to the main camera's view.
 */
#pragma once

#include "cameras/main_camera_view.h"
#include "core/base_mediator.h"

class MainCameraMediator : public BaseMediator {
 public:
  engine::Ref<MainCameraView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
