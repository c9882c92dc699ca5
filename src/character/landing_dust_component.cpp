/*
 * Floor contacts refresh one timestamp, and a new contact plays the dust when that stamp is old
 * enough.
 */
#include "character/landing_dust_component.h"

#include "platform/physics/physics.h"

void LandingDustComponent::Start() {
  lastFloor_ = scene().time().time();
}

bool LandingDustComponent::Floor(const engine::Collision& collision) const {
  for (const engine::ContactPoint& contact : collision.contacts) {
    if (contact.normal.y >= kFloorNormalY) return true;
  }
  return false;
}

void LandingDustComponent::OnCollisionEnter(const engine::Collision& collision) {
  if (!Floor(collision)) return;
  const double now = scene().time().time();
  // At the default 0.35, floor last seen at 2.0 s: a touch at 2.3 s is silent, one at 2.4 s plays.
  if (now - lastFloor_ >= minAirSeconds) {
    if (engine::ParticleSystem* system = dust.Get()) system->Play();
    ++landings_;
  }
  lastFloor_ = now;
}

void LandingDustComponent::OnCollisionStay(const engine::Collision& collision) {
  if (Floor(collision)) lastFloor_ = scene().time().time();
}
