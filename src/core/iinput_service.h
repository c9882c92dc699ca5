// The swipe service: turns the touch tracker's finger callbacks into the
// game's touch events (EGlobal TouchDown, TouchHeld, TouchTap, TouchUp, with
// a copy of the finger record as payload) and at most one swipe event per
// touch (EGlobal SwipeUp, SwipeDown, SwipeLeft, SwipeRight, no payload).
// One shared instance, bound in the context.
#pragma once

namespace QuillfenTools::TouchInput {
class FingerTouch;
}

class IInputService {
 public:
  using FingerTouch = QuillfenTools::TouchInput::FingerTouch;
  virtual ~IInputService() = default;
  /// Hangs the four handlers below on the shared touch tracker (again at
  /// every call).
  virtual void Init() = 0;
  /// Also tries the path of a landing frame that saw the finger move.
  virtual void OnDown(FingerTouch& finger) = 0;
  /// Also tries this frame's movement for a swipe.
  virtual void OnHeld(FingerTouch& finger) = 0;
  virtual void OnTap(FingerTouch& finger) = 0;
  /// Also ends the touch's one-swipe latch.
  virtual void OnUp(FingerTouch& finger) = 0;
  /// Dispatches the swipe of this frame's movement, once per touch.
  virtual void ProcessSwipe(FingerTouch& finger) = 0;
};
