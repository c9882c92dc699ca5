// A death volume: a character that enters it while not jumping dies in a
// fall; for the player's, EGlobal::Lose is dispatched. It stays armed.
#pragma once

#include "core/base_view.h"
#include "platform/physics/physics.h"

class DeathTriggerView : public BaseView {
 public:
  void OnRegister() override {}
  void OnRemove() override {}

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
