/*
 * Passes registration and removal on to the rig's view, which manages its listeners there.
 */
#pragma once

#include "cameras/virtual_cameras_view.h"
#include "core/base_mediator.h"

class VirtualCamerasMediator : public BaseMediator {
 public:
  engine::Ref<VirtualCamerasView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
