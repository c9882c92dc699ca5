// The character's forward drive.
//
// In every physics step while enabled: if the body's velocity at its own
// local point (0, 0, 1) is shorter than maxSpeed, add a velocity change of
// 1 unit/s along the body's local forward axis (mass ignored); and while the
// body touches nothing, pull it down with a force of mass^2 (an extra
// acceleration of `mass` units/s^2 for a body of that mass). The character
// and the jump volumes switch it on and off (SetEnabled).
#pragma once

#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class MoveComponent : public engine::Component {
 public:
  /// Velocity change per physics step while below maxSpeed, units/s.
  static constexpr float kDrivePerStep = 1.0f;

  /// Stores the speed to push towards (units/s) and the mass of the pull-down.
  void Init(float maxSpeed, float mass);

  /// The body of its own object, looked up when the component first runs.
  engine::Ref<engine::Rigidbody> rb;
  float maxSpeed = 0;
  float mass = 0;
  /// True in each step in which the body has a persisting contact; false
  /// whenever one of its contacts ends.
  bool isFloorCollide = false;

 protected:
  void FixedUpdate() override;
  void OnCollisionStay(const engine::Collision& collision) override;
  void OnCollisionExit(const engine::Collision& collision) override;
};
