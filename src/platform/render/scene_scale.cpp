// SceneScale: the 3D scene's share of the screen's resolution, from the
// frame times (the rules are in render.h).
#include <algorithm>
#include <cmath>

#include "platform/render/render.h"

namespace engine {

namespace {

// Steers the scene's scale by comparing median frame time with the refresh budget. AddFrame
// gathers frames into a window, then shrinks at once when the median is slow, or grows after
// enough unbroken room. Every change goes through Change, which discards gathered evidence and
// skips some settling frames, so old-scale timings don't judge the new scale.
double BudgetOf(int refreshRate) {
  return 1.0 / std::clamp(refreshRate, 1, 1000);
}

float FloorOf(float floor) {
  // NaN would pass through clamp; a non-finite floor becomes 1, which rules out any reduction.
  if (!std::isfinite(floor)) return 1;
  return std::clamp(floor, 1.0f / 16, 1.0f);
}

}  // namespace

SceneScale::SceneScale(int refreshRate, float floor)
    : budget_(BudgetOf(refreshRate)), floor_(FloorOf(floor)) {}

void SceneScale::SetRefreshRate(int refreshRate) {
  const double budget = BudgetOf(refreshRate);
  if (budget == budget_) return;
  budget_ = budget;
  growWait_ = kGrowSeconds;
  tooMuch_ = kNothingTooMuch;
  Restart();
}

void SceneScale::SetFloor(float floor) {
  floor_ = FloorOf(floor);
  if (scale_ < floor_) Change(floor_);
}

void SceneScale::Restart() {
  window_.clear();
  windowSeconds_ = 0;
  roomSeconds_ = 0;
}

void SceneScale::Change(float to) {
  lastWasGrow_ = to > scale_;
  scale_ = to;
  sinceChange_ = 0;
  settleFrames_ = kSettleFrames;
  Restart();
}

bool SceneScale::AddFrame(double seconds) {
  // The negated test also rejects NaN. Rejected frames advance no timer.
  if (!(seconds > 0) || !std::isfinite(seconds) || seconds > kHitchSeconds) return false;
  sinceChange_ += seconds;
  // A step up that outlives this time has held, so the remembered limit and its longer wait are
  // dropped if the scale reached that limit.
  if (lastWasGrow_ && sinceChange_ > kSettledSeconds) {
    lastWasGrow_ = false;
    if (scale_ >= tooMuch_ * 0.999f) {
      tooMuch_ = kNothingTooMuch;
      growWait_ = kGrowSeconds;
    }
  }
  if (settleFrames_ > 0) {
    --settleFrames_;
    return false;
  }
  window_.push_back(seconds);
  windowSeconds_ += seconds;
  if (static_cast<int>(window_.size()) < kWindowFrames || windowSeconds_ < kWindowSeconds) {
    return false;
  }
  const auto middle = window_.begin() + static_cast<std::ptrdiff_t>(window_.size() / 2);
  // Reordering the window is harmless, as it is cleared right after.
  std::nth_element(window_.begin(), middle, window_.end());
  const double median = *middle;
  lastMedian_ = median;
  const double judged = windowSeconds_;
  window_.clear();
  windowSeconds_ = 0;

  if (median > budget_ * kSlowShare) {
    roomSeconds_ = 0;
    if (scale_ <= floor_) return false;
    if (lastWasGrow_ && sinceChange_ <= kProbeSeconds + judged) {
      // The last step up was too much: back to where it came from, and that
      // step waits longer next time.
      tooMuch_ = scale_;
      growWait_ = std::min(growWait_ * 2, kLongestGrowSeconds);
      Change(std::max(scale_ * kStep, floor_));
      return true;
    }
    // Pixels cost time: the area follows budget / median.
    float to = scale_ * static_cast<float>(std::sqrt(budget_ / median));
    to = std::min(to, scale_ * kStep);
    Change(std::max(to, floor_));
    return true;
  }
  // Middling windows reset the room, so only consecutive roomy windows add up to a step up.
  if (median > budget_ * kRoomShare || scale_ >= 1) {
    roomSeconds_ = 0;
    return false;
  }
  roomSeconds_ += judged;
  const float up = std::min(1.0f, scale_ / kStep);
  // The 0.999 absorbs float rounding when a step down and up returns to the failed scale.
  if (roomSeconds_ < (up >= tooMuch_ * 0.999f ? growWait_ : kGrowSeconds)) return false;
  Change(up);
  return true;
}

}  // namespace engine
