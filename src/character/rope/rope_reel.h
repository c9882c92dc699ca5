// Keeps the whip taut while it carries the character: while a particle of
// the rope is pinned, the hand takes in the rope between itself and the
// first pin until what is left hangs straight (no more than a little over
// the straight distance), and gives rope back when the hand moves away. During a hit
// throw, before the first pin, it pays out only what reaches the flying end
// and a little more for the turns round the anchor, so the rope catches
// already taut. Once the rope is neither pinned nor thrown the hand lets the
// extra rope out again, a little each step. Rope
// taken in is held at the hand by the hand's attachment (its particle group
// grows from the hand end), so it neither hangs in a loop under the figure
// nor snaps: each step moves only a few particles, each a link or so.
//
// It acts once per fixed step, before the rope's step, on the scaled clock
// like the rope itself. A plain component on the rope's object; it changes
// nothing about pins or throws.
#pragma once

#include <cstdint>

#include "platform/rope/rope.h"
#include "platform/scene/scene.h"

class RopeReel : public engine::Component {
 public:
  engine::Ref<engine::Rope> rope;                      // template
  engine::Ref<engine::ParticleAttachment> attachment;  // template: the hand's hold
  /// Most free rope kept between the hand and the first pin, over their
  /// distance (it is counted in whole links, so up to one link less). Below
  /// 1 (down to 0.95) the span is held a little stretched, which lays it
  /// straight.
  float taut = 1.04f;
  /// Particles taken in, or let out while pinned, per fixed step at most.
  int32_t reelPerStep = 6;
  /// Rope beyond the straight distance to the end while a hit throw flies
  /// and nothing is pinned yet, units: what the turns round the anchor take.
  float throwSpare = 4;
  /// Particles let out per fixed step once nothing is pinned.
  int32_t letOutPerStep = 2;

  /// Particles the hand holds now (the first ones of the rope).
  int32_t held() const { return held_; }

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  void Hold(int32_t count);

  int32_t base_ = 0;  // the hand's own hold, from the template
  int32_t held_ = 0;
  int32_t lastReachFor_ = -1;  // the particle measured to at the last step
  float lastDistance_ = 0;     // units, from the hand to it then
};
