// BaseTouchInput: a component that listens to the shared tracker while it
// is enabled. Enabling adds OnDown, OnUp, OnTap and OnHeld (in that order)
// to the tracker's OnTouchDown, OnTouchUp, OnTap and OnTouchHeld; disabling
// or destroying removes them. Without a tracker (no handler yet) it listens
// to nothing until it is enabled again.
#pragma once

#include "input/touch/finger_touch.h"
#include "input/touch/multicast_event.h"
#include "platform/scene/scene.h"

namespace QuillfenTools::TouchInput {

class BaseTouchInput : public engine::Component {
 protected:
  void OnEnable() override;
  void OnDisable() override;

  virtual void OnDown(FingerTouch& finger) = 0;
  virtual void OnHeld(FingerTouch& finger) = 0;
  virtual void OnUp(FingerTouch& finger) = 0;
  virtual void OnTap(FingerTouch& finger) = 0;

 private:
  using Subscription = MulticastEvent<FingerTouch&>::Subscription;
  Subscription down_, up_, tap_, held_;
};

}  // namespace QuillfenTools::TouchInput
