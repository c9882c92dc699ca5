// A small ring of dust at the feet when the character touches the floor
// after time in the air (the end of a swing): it plays its particle system
// on the first contact from below after at least minAirSeconds without one.
// A plain component on the character; the dust is the character's own, like
// its slide dust, and plays where the character stands.
#pragma once

#include "platform/particles/particles.h"
#include "platform/scene/scene.h"

class LandingDustComponent : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> dust;  // template
  /// Seconds of game time without floor under the feet before a touch counts.
  float minAirSeconds = 0.35f;
  /// A contact whose normal has at least this much upward counts as floor.
  static constexpr float kFloorNormalY = 0.6f;

  /// Landings played so far.
  int landings() const { return landings_; }

 protected:
  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionStay(const engine::Collision& collision) override;

 private:
  bool Floor(const engine::Collision& collision) const;
  double lastFloor_ = 0;  // game time of the last contact with the floor
  int landings_ = 0;
};
