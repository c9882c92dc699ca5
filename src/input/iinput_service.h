// The swipe service: turns finger records into touch and swipe events.
//
// Not bound yet: the injected members of this type stay empty until the
// swipe service exists. FingerTouch comes with the touch-input module.
#pragma once

namespace QuillfenTools::TouchInput {
class FingerTouch;
}

class IInputService {
 public:
  using FingerTouch = QuillfenTools::TouchInput::FingerTouch;
  virtual ~IInputService() = default;
  virtual void Init() = 0;
  virtual void OnDown(FingerTouch& finger) = 0;
  virtual void OnHeld(FingerTouch& finger) = 0;
  virtual void OnTap(FingerTouch& finger) = 0;
  virtual void OnUp(FingerTouch& finger) = 0;
  virtual void ProcessSwipe(FingerTouch& finger) = 0;
};
