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
// "One frame's movement" is the movement over the last kWindowSeconds of
// real time (the frames that cover it): at 60 Hz that is exactly the last
// frame; at 120 or 144 Hz it spans two or three frames, so a swipe needs the
// same finger speed whatever the display's refresh rate. A touch younger
// than the window measures from where it landed. Real time, not game time:
// a slowed game does not make swiping harder.
//
// The screen density comes from the scene's engine::Input. A screen that
// reports no density is taken as kAssumedDpi, and a frame without movement
// never swipes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base_service.h"
#include "core/iinput_service.h"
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
  /// Real time over which "one frame's movement" is measured: a 60 Hz frame.
  static constexpr double kWindowSeconds = 1.0 / 60;

  ~InputSwipeService() override;

  void Init() final;
  void OnDown(FingerTouch& finger) final;
  void OnHeld(FingerTouch& finger) final;
  void OnTap(FingerTouch& finger) final;
  void OnUp(FingerTouch& finger) final;
  void ProcessSwipe(FingerTouch& finger) final;

  /// The unit direction of the finger's movement over the window (for a
  /// finger the service has not followed: its movement this frame), (0, 0)
  /// below the threshold.
  engine::Vec2 ProcessSwipeInput(const FingerTouch& finger) const;
  /// The threshold for a screen of `dpi` dots per inch, pixels per frame.
  static float SwipeThreshold(float dpi);

  /// One-swipe latch: the current touch has produced its swipe.
  bool isSwipeProcessed = false;

 private:
  using Subscription = QuillfenTools::TouchInput::MulticastEvent<FingerTouch&>::Subscription;
  struct Sample {
    double realTime;
    engine::Vec2 position;
  };
  /// Real seconds since start, as the scene's clock has them.
  double RealTime() const;
  /// Adds where `finger` is now and drops what lies before the window.
  void Follow(const FingerTouch& finger);
  /// The finger's movement over the window (or this frame, see ProcessSwipeInput).
  engine::Vec2 WindowMovement(const FingerTouch& finger) const;

  std::vector<Subscription> trackerHandlers_;
  int32_t followed_ = 0;         // the finger whose positions `samples_` holds
  std::vector<Sample> samples_;  // oldest first; the first at or before the window's start
};
