// The amount to hold follows from the rope being inextensible: with the
// first pin at particle p and the hand holding particles 0..h-1, the free
// rope is (p - h + 1) links long; holding h = p + 1 - floor(taut * d / link)
// leaves at most taut times the straight distance d, and at least a link
// less. A link is a sizeable share of a short span (a quarter unit of four),
// so rounding up would leave a visible kink, and a rope that moves fast
// does not straighten itself within a step; a span a little shorter than
// the distance is laid straight by the rope between the hand and the pin
// (rope.h), so a taut below 1 keeps it straight whatever the hand does. The hold moves towards that
// by at most reelPerStep a step, never below the template's own hold and never so far that fewer
// than two links stay free.
#include "character/rope/rope_reel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "character/rope/cord_rope_view.h"

namespace {

constexpr float kLeastTaut = 0.95f;  // free rope over distance: 5 % stretch at most

}  // namespace

void RopeReel::Start() {
  if (const engine::ParticleAttachment* hold = attachment.Get()) {
    for (int32_t index : hold->particleGroup()) base_ = std::max(base_, index + 1);
  }
  held_ = base_;
}

void RopeReel::Hold(int32_t count) {
  if (count == held_) return;
  held_ = count;
  std::vector<int32_t> group(static_cast<size_t>(held_));
  for (int32_t i = 0; i < held_; ++i) group[static_cast<size_t>(i)] = i;
  attachment->SetParticleGroup(std::move(group));
}

void RopeReel::FixedUpdate() {
  engine::Rope* actor = rope.Get();
  engine::ParticleAttachment* hold = attachment.Get();
  if (!actor || !hold || !hold->target() || base_ <= 0) return;
  int32_t firstPin = std::numeric_limits<int32_t>::max();
  for (const auto& batch : actor->pinConstraints().batches()) {
    for (int i = 0; i < batch->activeConstraintCount(); ++i)
      firstPin = std::min(firstPin, batch->constraint(i).particle);
  }
  const auto positions = actor->positions();
  const auto count = static_cast<int32_t>(positions.size());
  const float link = actor->linkLength();
  const CordRopeView* view = GetComponent<CordRopeView>();
  const bool throwing = view && view->isInteraclable && firstPin >= count;
  if ((firstPin >= count && !throwing) || !(link > 0) || count < 2) {
    lastReachFor_ = -1;
    Hold(std::max(base_, held_ - std::max(1, letOutPerStep)));
    return;
  }
  // In a hit throw, before anything is pinned, the end is what the rope
  // reaches for, with rope to spare for the turns round the anchor.
  const int32_t reachFor = throwing ? count - 1 : firstPin;
  const float spare = throwing ? std::max(0.0f, throwSpare) : 0.0f;
  const float now = glm::length(positions[reachFor] - hold->target()->position());
  if (!std::isfinite(now)) return;
  // The hold stands until the next step while the hand goes on moving: a
  // hand closing on the pin is held for where it will be then, so the rope
  // does not sag in between.
  const bool sameSpan = lastReachFor_ == reachFor && std::isfinite(lastDistance_);
  const float closing = sameSpan ? std::max(0.0f, lastDistance_ - now) : 0.0f;
  lastDistance_ = now;
  lastReachFor_ = reachFor;
  const float distance = std::max(0.0f, now - closing);
  // A template may hold any number: far below 1 would stretch the rope
  // visibly, and a count out of all proportion is no count of particles.
  const float keep = std::isfinite(taut) ? std::max(kLeastTaut, taut) : 1.0f;
  const float links = std::floor((keep * distance + (std::isfinite(spare) ? spare : 0.0f)) / link);
  if (!std::isfinite(links)) return;
  const auto freeLinks = static_cast<int32_t>(std::min(links, static_cast<float>(count)));
  firstPin = reachFor;
  const int32_t wanted = std::clamp(firstPin + 1 - freeLinks, base_, std::max(base_, firstPin - 1));
  const int32_t step = std::max(1, reelPerStep);
  Hold(std::clamp(wanted, held_ - step, held_ + step));
}
