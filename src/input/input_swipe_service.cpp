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
  followed_ = finger.ID;
  samples_.clear();
  samples_.push_back({RealTime(), finger.ScreenPosition});
  if (dispatcher) dispatcher->Dispatch(EGlobal::TouchDown, FingerTouch(finger));
}

void InputSwipeService::OnHeld(FingerTouch& finger) {
  Follow(finger);
  if (dispatcher) dispatcher->Dispatch(EGlobal::TouchHeld, FingerTouch(finger));
  ProcessSwipe(finger);
}

double InputSwipeService::RealTime() const {
  return scene ? scene->time().unscaledTime() : 0.0;
}

void InputSwipeService::Follow(const FingerTouch& finger) {
  if (finger.ID != followed_ || samples_.empty()) {
    // A finger the service did not see land: it starts from this frame's movement.
    followed_ = finger.ID;
    samples_.clear();
    samples_.push_back({RealTime() - kWindowSeconds, finger.PreviousScreenPosition});
  }
  const double now = RealTime();
  samples_.push_back({now, finger.ScreenPosition});
  // Keep one sample at or before the window's start (with a little slack for
  // the rounding of frame times), and everything after it.
  const double start = now - kWindowSeconds + 1e-6;
  size_t keepFrom = 0;
  while (keepFrom + 1 < samples_.size() && samples_[keepFrom + 1].realTime <= start) ++keepFrom;
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<long>(keepFrom));
}

engine::Vec2 InputSwipeService::WindowMovement(const FingerTouch& finger) const {
  if (finger.ID != followed_ || samples_.size() < 2 ||
      samples_.back().position != finger.ScreenPosition)
    return finger.ScreenPosition - finger.PreviousScreenPosition;
  // Where the finger was exactly one window ago: between the sample at or
  // before that moment and the next one, in proportion to time (the finger
  // moved in a straight line between two frames, as far as anyone knows).
  const double start = samples_.back().realTime - kWindowSeconds;
  const Sample& before = samples_[0];
  const Sample& after = samples_[1];
  engine::Vec2 from = before.position;
  if (before.realTime < start && after.realTime > before.realTime) {
    const double t = std::min(1.0, (start - before.realTime) / (after.realTime - before.realTime));
    from = before.position + (after.position - before.position) * static_cast<float>(t);
  }
  return finger.ScreenPosition - from;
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
  const engine::Vec2 movement = WindowMovement(finger);
  const float distance = glm::length(movement);
  if (!(distance >= threshold) || distance == 0) return engine::Vec2(0);  // NaN stays still

  const engine::Vec2 direction = movement / distance;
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
