// The jump volume at the edge of a forward gap. A character that enters it
// in Jump is hung on `rotationPoint`, which turns to local Euler
// (-65, 0, 0) in 1 / animSpeed s (linear, the shortest way), carrying it
// forward over the gap; it is then put on `landingPlatform`'s centre line,
// thrown along its forward at 12 units/s, straightened (pitch taken out) in
// 0.5 / animSpeed s and landed (JumpEnd, drive on). Anything else passes
// through and the volume stays armed; once it has swung a character its
// collider is off for the rest of the level and the pivot stays turned.
// Camera events (JumpForwardCameraEnable at the start, SecondaryCamerasDisable
// at the end) go out only for the player's character.
#pragma once

#include "core/base_view.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class JumpForwardTriggerView : public BaseView {
 public:
  /// Pivot turn of the swing, local Euler degrees.
  static constexpr float kSwingPitchDegrees = -65.0f;
  /// Swing and straightening times at animSpeed 1, seconds of game time.
  static constexpr float kSwingSeconds = 1.0f;
  static constexpr float kStraightenSeconds = 0.5f;
  /// Speed along the character's forward when it leaves the pivot, units/s.
  static constexpr float kLandingSpeed = 12.0f;

  /// Set in the level: the pivot the character hangs on; this view turns it.
  engine::Ref<engine::Transform> rotationPoint;
  /// Set in the level: the platform frame the character lands in (x across).
  engine::Ref<engine::Transform> landingPlatform;

  void OnRegister() override;
  void OnRemove() override {}

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
