// A checkpoint volume: the first time the player's body enters it, it
// dispatches EGlobal::CheckpointPass and switches its collider off, so it
// reports once per stage. Bodies without a PlayerControllerView are ignored.
#pragma once

#include "core/base_view.h"
#include "platform/physics/physics.h"

class CheckpointTriggerView : public BaseView {
 public:
  /// Its own collider, taken from its object at registration.
  engine::Ref<engine::Collider> coll;

  void OnRegister() override;
  void OnRemove() override {}

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
