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
// "One frame's movement" is the finger's movement over kWindowSeconds of
// real time (a 60 Hz frame), measured on the path the platform saw: every
// touch brings the samples of its path with the moment each was seen
// (FingerTouch::Samples), and the path is taken as straight between them.
// A swipe is the first 1/60 s of that path that covers the threshold,
// whichever frame it falls in and however long the frames are, so the same
// finger speed swipes at 10 or at 144 frames a second, and a flick that
// lands, moves and lifts inside one long frame swipes in the frame it is
// seen. A touch younger than the window measures from where it landed.
// Real time, not game time: a slowed game does not make swiping harder. A
// landing frame that already saw the finger move is measured as well. A
// record without samples (made by hand) is measured by its own movement,
// ScreenPosition - PreviousScreenPosition.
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

  /// The unit direction of the first window of the finger's path this
  /// frame that covers the threshold (for a finger the service has not
  /// followed, or one without samples: its movement this frame), (0, 0)
  /// when none does.
  engine::Vec2 ProcessSwipeInput(const FingerTouch& finger) const;
  /// The threshold for a screen of `dpi` dots per inch, pixels per frame.
  static float SwipeThreshold(float dpi);

  /// One-swipe latch: the current touch has produced its swipe.
  bool isSwipeProcessed = false;

 private:
  using Subscription = QuillfenTools::TouchInput::MulticastEvent<FingerTouch&>::Subscription;
  /// Starts following `finger` from the samples of its landing frame.
  void Land(const FingerTouch& finger);
  /// Adds the samples of this frame and drops what the window no longer needs.
  void Follow(const FingerTouch& finger);
  /// Where the followed finger was at real time `t` (straight between samples).
  engine::Vec2 PositionAt(double t) const;

  std::vector<Subscription> trackerHandlers_;
  int32_t followed_ = 0;                   // the finger whose path `path_` holds
  std::vector<engine::TouchSample> path_;  // oldest first
  size_t newFrom_ = 0;                     // the first sample of `path_` this frame brought
};
