// The volume spanning a slide tunnel. A character that slides into it keeps
// sliding until it leaves (the stand-up wait is held off), then runs; one
// that runs in and slides inside stands up after its usual wait. For the
// player's character the slide shot is switched on while it slides inside
// (SlideCameraEnable, also when EGlobal::PlayerSlide arrives) and off when it
// slides out (SecondaryCamerasDisable).
//
// State: `playerController`, the player's mark on the character last seen
// entering (none for a body without one), cleared when a sliding character
// leaves. Leaving while not sliding changes nothing but canStand.
#pragma once

#include "core/base_view.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class PlayerMarkView;

class SlideTriggerView : public BaseView {
 public:
  /// The controller of the character last seen entering, or none.
  engine::Ref<PlayerMarkView> playerController;

  /// Listens to EGlobal::PlayerSlide.
  void OnRegister() override;
  void OnRemove() override {}
  /// With a stored controller: EGlobal::SlideCameraEnable.
  void OnPlayerSlide();

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
};
