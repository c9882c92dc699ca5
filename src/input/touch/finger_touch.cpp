/*
 * Scales pixel movement by the factor stored in the record: 10 pixels at 0.5 give 5.
 */
#include "input/touch/finger_touch.h"

#include "input/touch/touch_manager.h"

namespace QuillfenTools::TouchInput {

engine::Vec2 FingerTouch::ScaledDelta() const {
  return ScreenDelta() * ScalingFactor;
}

engine::Vec2 FingerTouch::ScaledDeltaFromStart() const {
  return ScreenDeltaFromStart() * ScalingFactor;
}

}  // namespace QuillfenTools::TouchInput
