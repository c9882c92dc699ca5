// The finish volume. The first character body to enter it stops and dances;
// if it is the player's, EGlobal::Win is dispatched; then the chest opens,
// the volume disarms (its collider goes off: once per stage) and the
// confetti plays. Bodies without a CharacterView are ignored.
#pragma once

#include "core/base_view.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"

class TreasureView;

class FinishTriggerView : public BaseView {
 public:
  engine::Ref<TreasureView> treasureView;        // template
  engine::Ref<engine::ParticleSystem> confetti;  // template
  /// Its own trigger collider, taken from its object at registration.
  engine::Ref<engine::Collider> triggerCollider;

  void OnRegister() override;
  void OnRemove() override {}

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
