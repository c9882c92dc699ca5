// Reels the whip into its coil instead of snapping it there: when the coil
// closes (the close-position holder goes under the hand, its bodies made
// kinematic on their spots), each close body starts again from where its
// rope particle was and glides to its spot over glideSeconds, so the rope is
// drawn into the hand over a quarter of a second rather than jumping into a
// ball in a frame. Opening the coil again ends the glide.
//
// With keepUpright, the closed coil then hangs from the hand without turning
// with the wrist: its spots keep their offsets from the hand in the heading
// frame of the body that carries the hand (the runner), so the loops ride
// along with the run instead of being swung round by every arm swing.
//
// A coil closed before the rope's first step (the stage's start) is laid
// out on the coil, in loops from the hand, until that step, so the first
// picture shows it coiled where the frames after it have it.
//
// A plain component on the close-position holder (the parent of the close
// bodies); each body carries the RopeBodyLink that names its particle. It
// acts once per fixed step, before the rope's step, on the scaled clock.
#pragma once

#include <vector>

#include "platform/physics/physics.h"
#include "platform/rope/rope.h"
#include "platform/scene/scene.h"

class CoilGlide : public engine::Component {
 public:
  engine::Ref<engine::Rope> rope;  // template
  float glideSeconds = 0.25f;      // seconds of game time; 0 or less: no glide
  bool keepUpright = false;        // the closed coil ignores the wrist's turn

  /// Whether a glide is under way.
  bool gliding() const { return gliding_; }

 protected:
  void Start() override;
  void FixedUpdate() override;
  void LateUpdate() override;

 private:
  struct Body {
    engine::Ref<engine::Rigidbody> body;
    engine::Vec3 from{0};         // world, where its particle was when the coil closed
    engine::Vec3 spotLocal{0};    // in the holder's frame: where it ends
    engine::Vec3 spotUpright{0};  // from the hand, in the carrier's heading frame
  };
  bool Closed() const;
  /// Puts the rope's particles on the closed coil at once.
  void LayOnCoil();
  /// The heading frame of the body that carries the hand (identity if none).
  engine::Quat CarrierHeading() const;
  engine::Vec3 Spot(const Body& b) const;

  std::vector<Body> bodies_;
  bool wasClosed_ = false;
  bool startClosed_ = false;  // closed when it started: hold it, no glide
  bool gliding_ = false;
  bool holding_ = false;  // closed with its bodies placed by this component
  float elapsed_ = 0;
};
