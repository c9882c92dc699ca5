// The body at the rope's end: thrown at the whip target on a hit, at a miss
// point on a miss, with tweens on its node (the tweening library's default
// ease), and the hit effect where it strikes.
//
// Hit throw OnWhip(target): the body turns kinematic; the wrap path (world
// positions of the target's children 1..n-1) is taken at once; then a
// sequence plays: a move to child 0 in kMoveSeconds, the hit effect at the
// target's pose with scale 2, a Catmull-Rom path through the wrap path in
// kPathSeconds. Miss throw OnWhip(point): a move to the point in kMoveSeconds,
// then the hit effect there at scale 1; the kinematic flag is left alone.
#pragma once

#include "core/base_view.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class CordRopeEndView : public BaseView {
 public:
  /// The throw's flight to child 0 or to the miss point, seconds of game time.
  static constexpr float kMoveSeconds = 0.1f;
  /// The flight along the wrap path, seconds of game time.
  static constexpr float kPathSeconds = 0.5f;
  /// Curve pieces per path segment.
  static constexpr int kPathResolution = 10;
  static constexpr float kHitEffectScale = 2.0f;

  engine::Ref<engine::Rigidbody> rb;  // template

  void OnRegister() override {}
  void OnRemove() override {}

  /// The hit throw; nothing for a null target.
  void OnWhip(engine::Transform* target);
  /// The miss throw to a world point.
  void OnWhip(engine::Vec3 point);
  /// The end body turns dynamic.
  void OnWhipRelease();
};
