/*
 * Ties four tracker subscriptions to the component's enabled state.
 */
#include "input/touch/base_touch_input.h"

#include "input/touch/touch_input_handler.h"

namespace QuillfenTools::TouchInput {

void BaseTouchInput::OnEnable() {
  TouchManager* tracker = TouchInputHandler::TOUCH_MANAGER(scene());
  if (!tracker) return;
  // Assignment resets the subscription held before, so enabling twice leaves one handler per
  // event.
  down_ = tracker->OnTouchDown.Subscribe([this](FingerTouch& f) { OnDown(f); });
  up_ = tracker->OnTouchUp.Subscribe([this](FingerTouch& f) { OnUp(f); });
  tap_ = tracker->OnTap.Subscribe([this](FingerTouch& f) { OnTap(f); });
  held_ = tracker->OnTouchHeld.Subscribe([this](FingerTouch& f) { OnHeld(f); });
}

void BaseTouchInput::OnDisable() {
  // During a firing, a handler removed here can still be called once.
  down_.Reset();
  up_.Reset();
  tap_.Reset();
  held_.Reset();
}

}  // namespace QuillfenTools::TouchInput
