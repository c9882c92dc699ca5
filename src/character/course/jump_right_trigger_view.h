// The jump volume at a corner that turns right. A character that enters it
// in Jump is hung on `rotationPoint` (placed at the corner, the turn's radius
// to the right), which turns to local Euler (0, 90, 0) in 1.5 / animSpeed s
// while the character's height dips 3 units and rises to 2 above its entry;
// it comes out facing the new direction, is put on `landingPlatform`'s
// centre line at 10 units/s along its forward and lands at once. Anything
// else passes through and the volume stays armed; after one swing it is off
// for the rest of the level. Camera events (JumpRightCameraEnable,
// SecondaryCamerasDisable at the end) go out only for the player's character.
#pragma once

#include "core/base_view.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class JumpRightTriggerView : public BaseView {
 public:
  /// Pivot turn of the swing: local yaw, degrees.
  static constexpr float kTurnYawDegrees = 90.0f;

  /// Set in the level: the pivot at the corner; this view turns it.
  engine::Ref<engine::Transform> rotationPoint;
  /// Set in the level: the platform frame the character lands in (x across).
  engine::Ref<engine::Transform> landingPlatform;

  void OnRegister() override;
  void OnRemove() override {}

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
