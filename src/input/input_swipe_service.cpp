// Swipe recognition on top of the touch tracker.
//
// The tracker calls the four handlers synchronously from its per-frame step;
// each forwards the finger as an EGlobal touch event and the held handler
// also runs the recogniser. The events carry a copy of the finger record,
// not the record itself: the tracker frees the record after the release, and
// a listener may keep an event record for longer than that.
//
// The threshold is computed in 32-bit floats in the order density x 0.15 /
// 2.54, so values right at the edge (19 px at 320 dpi swipes, 18 px does
// not) come out as they do on the devices the game was tuned on.
//
// The handlers are held as subscriptions on the tracker's events and dropped
// with the service, so a tracker that outlives the context never calls into
// a dead service.
#include "input/input_swipe_service.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/e_global.h"
#include "input/touch/touch_input_handler.h"
#include "platform/input/input.h"

using QuillfenTools::TouchInput::TouchInputHandler;
using QuillfenTools::TouchInput::TouchManager;

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

}  // namespace

InputSwipeService::~InputSwipeService() = default;  // subscriptions remove the handlers

void InputSwipeService::Init() {
  TouchManager* tracker = scene ? TouchInputHandler::TOUCH_MANAGER(*scene) : nullptr;
  if (!tracker) {
    if (scene)
      scene->log().Error(
          "InputSwipeService.Init: no touch tracker (the template Prefabs/[TouchInput] with a "
          "TouchInputHandler must be loaded first); swipes are off");
    return;
  }
  trackerHandlers_.push_back(tracker->OnTouchDown.Subscribe([this](FingerTouch& f) { OnDown(f); }));
  trackerHandlers_.push_back(tracker->OnTouchUp.Subscribe([this](FingerTouch& f) { OnUp(f); }));
  trackerHandlers_.push_back(tracker->OnTap.Subscribe([this](FingerTouch& f) { OnTap(f); }));
  trackerHandlers_.push_back(tracker->OnTouchHeld.Subscribe([this](FingerTouch& f) { OnHeld(f); }));
}

void InputSwipeService::OnDown(FingerTouch& finger) {
  Land(finger);
  if (dispatcher) dispatcher->Dispatch(EGlobal::TouchDown, FingerTouch(finger));
  // A long frame may have seen the whole flick before the finger is reported.
  if (path_.size() > 1) ProcessSwipe(finger);
}

void InputSwipeService::OnHeld(FingerTouch& finger) {
  Follow(finger);
  if (dispatcher) dispatcher->Dispatch(EGlobal::TouchHeld, FingerTouch(finger));
  ProcessSwipe(finger);
}

void InputSwipeService::Land(const FingerTouch& finger) {
  followed_ = finger.ID;
  path_.assign(finger.Samples.begin(), finger.Samples.end());
  newFrom_ = path_.empty() ? 0 : 1;  // the landing itself ends no window
}

void InputSwipeService::Follow(const FingerTouch& finger) {
  if (finger.ID != followed_ || path_.empty()) {
    // A finger the service did not see land: it starts with this frame.
    Land(finger);
    return;
  }
  // Drop what no window ending this frame can reach back to: keep one
  // sample at or before (last seen - window), and everything after it.
  const double reach = path_.back().time - kWindowSeconds;
  size_t keepFrom = 0;
  while (keepFrom + 1 < path_.size() && path_[keepFrom + 1].time <= reach) ++keepFrom;
  path_.erase(path_.begin(), path_.begin() + static_cast<std::ptrdiff_t>(keepFrom));
  newFrom_ = path_.size();
  for (const engine::TouchSample& sample : finger.Samples) {
    if (sample.time >= path_.back().time) path_.push_back(sample);
  }
}

engine::Vec2 InputSwipeService::PositionAt(double t) const {
  if (t <= path_.front().time) return path_.front().position;
  for (size_t i = 1; i < path_.size(); ++i) {
    const engine::TouchSample& a = path_[i - 1];
    const engine::TouchSample& b = path_[i];
    if (t > b.time) continue;
    if (!(b.time > a.time)) return b.position;
    const double f = (t - a.time) / (b.time - a.time);
    return a.position + (b.position - a.position) * static_cast<float>(f);
  }
  return path_.back().position;
}

void InputSwipeService::OnTap(FingerTouch& finger) {
  if (dispatcher) dispatcher->Dispatch(EGlobal::TouchTap, FingerTouch(finger));
}

void InputSwipeService::OnUp(FingerTouch& finger) {
  if (dispatcher) dispatcher->Dispatch(EGlobal::TouchUp, FingerTouch(finger));
  isSwipeProcessed = false;
}

float InputSwipeService::SwipeThreshold(float dpi) {
  if (!(dpi > 0)) dpi = kAssumedDpi;
  return dpi * kSwipeCentimetres / kCentimetresPerInch;
}

engine::Vec2 InputSwipeService::ProcessSwipeInput(const FingerTouch& finger) const {
  const engine::Input* platform = scene ? scene->FindModule<engine::Input>() : nullptr;
  const float threshold = SwipeThreshold(platform ? platform->screen().dpi : 0.0f);
  auto passes = [&](engine::Vec2 movement) {
    const float distance = glm::length(movement);
    return distance >= threshold && distance > 0;  // NaN stays still
  };

  std::optional<engine::Vec2> movement;
  const bool followed = finger.ID == followed_ && !finger.Samples.empty() && newFrom_ > 0 &&
                        newFrom_ < path_.size() && path_.back().position == finger.ScreenPosition;
  if (!followed) {
    const engine::Vec2 frame = finger.ScreenPosition - finger.PreviousScreenPosition;
    if (passes(frame)) movement = frame;
  } else {
    // The windows that end within what this frame brought: those ending at
    // a new sample and those starting at any sample (the largest movement
    // over a window of a straight-line path has one of its ends on a
    // sample). The earliest that covers the threshold decides.
    const double after = path_[newFrom_ - 1].time, last = path_.back().time;
    size_t nextEnd = newFrom_;  // windows ending at a new sample
    size_t nextStart = 0;       // windows starting at a sample
    while (nextStart < path_.size() && path_[nextStart].time + kWindowSeconds <= after) ++nextStart;
    for (;;) {
      const double atSample = nextEnd < path_.size() ? path_[nextEnd].time : INFINITY;
      const double fromSample =
          nextStart < path_.size() ? path_[nextStart].time + kWindowSeconds : INFINITY;
      const double end = std::min(atSample, fromSample);
      if (!(end <= last)) break;
      (atSample <= fromSample ? nextEnd : nextStart) += 1;
      const engine::Vec2 m = PositionAt(end) - PositionAt(end - kWindowSeconds);
      if (passes(m)) {
        movement = m;
        break;
      }
    }
  }
  if (!movement) return engine::Vec2(0);

  const engine::Vec2 direction = *movement / glm::length(*movement);
  float angle = std::atan2(direction.y, direction.x) * kDegreesPerRadian;
  if (angle < 0) angle += 360;
  if (angle >= 60 && angle < 120) return engine::Vec2(0, 1);
  if (angle >= 120 && angle < 225) return engine::Vec2(-1, 0);
  if (angle >= 225 && angle < 315) return engine::Vec2(0, -1);
  return engine::Vec2(1, 0);
}

void InputSwipeService::ProcessSwipe(FingerTouch& finger) {
  if (isSwipeProcessed) return;
  const engine::Vec2 dir = ProcessSwipeInput(finger);
  if (dir == engine::Vec2(0)) return;
  if (dispatcher) {
    const EGlobal key = dir.y > 0   ? EGlobal::SwipeUp
                        : dir.y < 0 ? EGlobal::SwipeDown
                        : dir.x < 0 ? EGlobal::SwipeLeft
                                    : EGlobal::SwipeRight;
    dispatcher->Dispatch(key);
  }
  isSwipeProcessed = true;
}
