// TouchManager: turns the platform's touches into per-finger records and
// callbacks, once per frame (UpdateTouch, run by TouchInputHandler).
//
// For one touch a subscriber sees, in this order:
//   OnTouchDown        the frame the finger lands inside the zone;
//   OnTouchHeld        every later frame it is moved or stationary inside
//                      the zone (outside: nothing, and the rest of that
//                      frame's touches are skipped);
//   OnMove             right after a held callback, at most once per touch,
//                      when move types are on and the finger's speed passes
//                      MoveTypeTresholds;
//   OnTouchUpNoDrag or OnTouchUpAfterDrag, then OnTap (held at most
//                      TapTreshold seconds), then OnTouchUp, when it lifts
//                      or the platform cancels it (wherever it is then).
// With two fingers down and overrideDoubleTouchMode off, no per-finger
// callback runs; OnPinchHeld and OnTurnHeld report the pinch and turn deltas
// instead (when useTwoFingerTouch is on).
//
// Units: positions in pixels (x right, y up), times in seconds of game time,
// MoveTypeTresholds in pixels per second.
//
// Finger tables: a finger gets a slot when it lands. Slot i goes to finger
// id i when it is free; any other id (negative, or beyond the tables) takes
// the first free slot, and a slot held by a finger the platform no longer
// reports is taken back when no slot is free. A finger that finds no slot
// is ignored for its whole touch. There are min(MaxSimultaneousTouch, 10)
// slots.
//
// The tracker keeps its own copy of the settings in `settings`: changes made
// there (ActivateMoveTypes, DeactivateMoveTypes, or a subscriber) take effect
// at once, except the table size, fixed at construction. The loaded asset
// itself is never changed. The zone follows the screen: when the screen's
// size changes (a window resized, a phone turned), the fractions last given
// to SetRectZone are scaled to the new size before the next frame's touches.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "input/touch/finger_touch.h"
#include "input/touch/multicast_event.h"
#include "input/touch/pinch_detector.h"
#include "input/touch/touch_manager_settings.h"
#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/scene/scene.h"

namespace QuillfenTools::TouchInput {

class TouchManager {
 public:
  enum class TouchState : int32_t { NONE = 0, SINGLE = 1, DOUBLE = 2 };
  enum class TouchMoveType : int32_t { None = 0, Up = 1, Down = 2, Right = 3, Left = 4 };

  using TouchMoveAction = std::function<void(FingerTouch&)>;
  using TouchMoveEvent = std::function<void(TouchMoveType)>;
  using TwoFingerAction = std::function<void(float)>;

  static constexpr int32_t DefaultReferenceDpi = 200;
  /// Size of the finger table.
  static constexpr int kFingerTableSize = 10;

  /// Reads touches and the screen from `platform` (for as long as it lives).
  /// The settings are copied, each unusable value replaced by its default
  /// (see TouchManagerSettings::Checked).
  TouchManager(const TouchManagerSettings& settings, engine::Input& platform);
  TouchManager(const TouchManager&) = delete;
  TouchManager& operator=(const TouchManager&) = delete;

  /// The tracker's own settings, read on every use.
  TouchManagerSettings settings;
  /// The input zone in pixels.
  engine::Rect InputRect;
  TouchState CurrentTouchState = TouchState::NONE;
  TouchMoveType LastMoveType = TouchMoveType::None;
  /// Horizontal and vertical speed thresholds, pixels per second; (0, 0)
  /// until SetSensitivity runs.
  engine::Vec2 MoveTypeTresholds{0};

  MulticastEvent<TouchMoveType> OnMove;
  MulticastEvent<FingerTouch&> OnTouchDown;
  MulticastEvent<FingerTouch&> OnTouchHeld;
  MulticastEvent<FingerTouch&> OnTouchUp;
  MulticastEvent<FingerTouch&> OnTouchUpNoDrag;
  MulticastEvent<FingerTouch&> OnTouchUpAfterDrag;
  MulticastEvent<FingerTouch&> OnTap;
  /// Pinch delta in pixels; positive when the fingers move apart.
  MulticastEvent<float> OnPinchHeld;
  /// Turn delta; positive for a counter-clockwise turn.
  MulticastEvent<float> OnTurnHeld;

  /// The per-frame step. Does nothing once the platform is gone.
  void UpdateTouch();
  /// DOUBLE for two or more platform touches, SINGLE for one, NONE for none.
  void DetectTouchState();
  /// Minimum edges in, maximum edges out; everything is inside when
  /// useRectZone is off; negated by touchZoneInverse.
  bool IsTouchInRectZone(engine::Vec2 pos) const;
  /// InputRect = rectZone (fractions) scaled by the screen size now.
  void SetRectZone(engine::Rect rectZone);

  void ActivateMoveTypes();
  void DeactivateMoveTypes();
  /// s clamped to [0, 1]; thresholds = (1 - s) x screen width and height per second.
  void SetSensitivity(float s);
  /// Classifies a frame's movement by speed; false when it passes no threshold.
  bool DetectMoveTypes(engine::Vec2 delta, TouchMoveType& moveType) const;
  /// |delta.x| > dragTreshold x width, or else |delta.y| > dragTreshold x height.
  bool IsDragRestrictionApply(engine::Vec2 delta) const;

  void OnDown(FingerTouch& finger);
  void OnHeld(FingerTouch& finger);
  void OnUp(FingerTouch& finger);
  void OnPinch(float distance);
  void OnTurn(float angle);

  /// referenceDpi of the settings of the handler registered in the
  /// tracker's scene, else DefaultReferenceDpi.
  int32_t CurrentReferenceDpi() const;
  /// CurrentReferenceDpi / the screen density of the tracker's scene, or 1
  /// when the density is unknown.
  float ScalingFactor() const;

  /// This tracker's pinch and turn results of the last two-finger frame.
  PinchDetector pinchDetector;

 private:
  /// Slot of the live record of `fingerId`, or -1.
  int FindSlot(int32_t fingerId) const;
  /// Slot for a finger that lands now, or -1 when none can be had.
  int SlotForLanding(int32_t fingerId, const engine::Input& platform) const;
  float FrameTime() const;
  engine::Screen CurrentScreen() const;

  /// The zone again for the screen's size when it changed since the last time.
  void FollowScreen();

  engine::Ref<engine::Input> platform_;
  engine::Rect zoneFractions_{0, 0, 1, 1};  // the last SetRectZone
  int32_t zoneWidth_ = 0, zoneHeight_ = 0;  // the screen InputRect was made for
  bool oneMoveTypePerTouch = false;
  std::vector<engine::Vec2> previousPos;
  std::array<std::unique_ptr<FingerTouch>, kFingerTableSize> currentFinger;
};

}  // namespace QuillfenTools::TouchInput
