// The forward drive: a velocity change of 1 unit/s along the body's forward
// per physics step while the body is slower than maxSpeed (measured at its
// local point (0, 0, 1), so spin counts), and an extra pull-down of mass^2
// newtons while it touches nothing. Assumes `mass` is the body's mass, so
// the pull-down is `mass` units/s^2 whatever the mass.
#include "character/move_component.h"

void MoveComponent::Init(float newMaxSpeed, float newMass) {
  maxSpeed = newMaxSpeed;
  mass = newMass;
}

void MoveComponent::FixedUpdate() {
  if (!rb) rb = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
  engine::Rigidbody* body = rb.Get();
  if (!body) return;
  const engine::Vec3 velocity = body->GetRelativePointVelocity(engine::axis::kForward);
  if (glm::length(velocity) < maxSpeed) {
    body->AddRelativeForce(engine::axis::kForward * kDrivePerStep,
                           engine::ForceMode::VelocityChange);
  }
  if (!isFloorCollide) body->AddForce(-engine::axis::kUp * (mass * mass));
}

void MoveComponent::OnCollisionStay(const engine::Collision&) {
  isFloorCollide = true;
}

void MoveComponent::OnCollisionExit(const engine::Collision&) {
  isFloorCollide = false;
}
