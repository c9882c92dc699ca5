// A trigger volume near the finish: every time the player's body enters it,
// the finish shot is switched on (EGlobal::FinishCameraEnable). Bodies
// without a PlayerControllerView are ignored.
#pragma once

#include "core/base_view.h"
#include "platform/physics/physics.h"

class FinishCameraTriggerView : public BaseView {
 public:
  void OnRegister() override {}
  void OnRemove() override {}

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
