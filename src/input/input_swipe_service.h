// The swipe service (see IInputService). A swipe is decided while the finger
// is still down, in the first held frame whose own movement (not the
// distance from the start) covers at least 1.5 mm of screen; its direction
// is that frame's direction, by fixed sectors of the angle counter-clockwise
// from the screen's +x axis (lower bound in, upper bound out):
//   up    60..120     left  120..225     down  225..315     right  the rest
// After its swipe a touch produces nothing more until a finger lifts; a
// landing does not end the latch, only a release (or a cancelled touch,
// which the tracker finishes as a release) does.
//
// The screen density comes from the scene's engine::Input. A screen that
// reports no density is taken as kAssumedDpi, and a frame without movement
// never swipes.
#pragma once

#include <vector>

#include "core/base_service.h"
#include "input/iinput_service.h"
#include "input/touch/finger_touch.h"
#include "input/touch/multicast_event.h"
#include "platform/math/math.h"

class InputSwipeService : public BaseService, public IInputService {
 public:
  /// Shortest movement in one frame that swipes, centimetres (1.5 mm).
  static constexpr float kSwipeCentimetres = 0.15f;
  static constexpr float kCentimetresPerInch = 2.54f;
  /// Dots per inch assumed when the screen reports none.
  static constexpr float kAssumedDpi = 160.0f;

  ~InputSwipeService() override;

  void Init() final;
  void OnDown(FingerTouch& finger) final;
  void OnHeld(FingerTouch& finger) final;
  void OnTap(FingerTouch& finger) final;
  void OnUp(FingerTouch& finger) final;
  void ProcessSwipe(FingerTouch& finger) final;

  /// The unit direction of this frame's movement, (0, 0) below the threshold.
  engine::Vec2 ProcessSwipeInput(const FingerTouch& finger) const;
  /// The threshold for a screen of `dpi` dots per inch, pixels per frame.
  static float SwipeThreshold(float dpi);

  /// One-swipe latch: the current touch has produced its swipe.
  bool isSwipeProcessed = false;

 private:
  using Subscription = QuillfenTools::TouchInput::MulticastEvent<FingerTouch&>::Subscription;
  std::vector<Subscription> trackerHandlers_;
};
