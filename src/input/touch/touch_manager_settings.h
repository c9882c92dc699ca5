// TouchManagerSettings: the designers' values the touch tracker is built
// from, loaded as the configuration asset the handler template names in its
// "Settings" field (Configs/TouchManagerSettings). The defaults below are
// what a new asset holds; the values the game ships with live in the asset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math.h"

namespace QuillfenTools::TouchInput {

class TouchManagerSettings {
 public:
  // Main
  /// Reference screen density for scaled deltas, dots per inch.
  int32_t referenceDpi = 200;

  // Touch screen area
  /// Only touches inside the input zone are taken.
  bool useRectZone = true;
  /// If true the touches in the zone are not taken, but the ones outside are.
  bool touchZoneInverse = false;
  /// The zone where touches are taken, in fractions of the screen's width and height.
  engine::Rect touchRectArea{0, 0, 1, 1};

  // Multiple touch
  /// How many of the platform's touches are processed per frame.
  int32_t MaxSimultaneousTouch = 1;
  /// Two fingers are handled as separate single touches instead of as a pinch.
  bool overrideDoubleTouchMode = true;

  // Interaction mode options
  /// Pinch and turn detection.
  bool useTwoFingerTouch = false;
  /// Move-type detection.
  bool useMoveType = false;
  /// Sensitivity used when move types are activated, 0 to 1.
  float moveTypeSensitivity = 0.5f;
  /// If true a drag disables the no-drag release callback (the after-drag one fires instead).
  bool useDragRestriction = false;
  /// Distance from which a touch counts as a drag, in fractions of the
  /// screen's width (horizontal) and height (vertical), 0 to 1.
  float dragTreshold = 0.1f;
  /// A release held at most this long is a tap, seconds of game time.
  float TapTreshold = 0.1f;

  /// A copy of `settings` in which every value the tracker cannot work with
  /// (a density of 0 or less, a negative touch count, a number that is not
  /// finite) is replaced by its default; each replacement is described in
  /// `problems` ("referenceDpi is 0; it must be above 0, using 200").
  static TouchManagerSettings Checked(const TouchManagerSettings& settings,
                                      std::vector<std::string>* problems = nullptr);
};

}  // namespace QuillfenTools::TouchInput
