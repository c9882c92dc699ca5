// FingerTouch: the tracker's record of one finger, handed to every
// per-finger callback. Created when the finger lands inside the zone,
// updated in place every frame, dropped after its release callbacks:
// subscribers get the same record each frame and must not keep it after
// the release.
#pragma once

#include <cstdint>

#include "platform/input/input.h"
#include "platform/math/math.h"

namespace QuillfenTools::TouchInput {

class FingerTouch {
 public:
  /// The platform's finger id.
  int32_t ID = 0;
  /// Position this frame, pixels (x right, y up).
  engine::Vec2 ScreenPosition{0};
  /// Position at the previous processed frame of this finger; in the
  /// landing frame, where it landed (ScreenPosition too, unless the platform
  /// saw it move already in that frame).
  engine::Vec2 PreviousScreenPosition{0};
  /// Where the finger landed.
  engine::Vec2 StartPosition{0};
  /// Seconds of game time held: the frame times of the frames after landing
  /// in which the finger was processed inside the zone (0 when it lands).
  float HoldDuration = 0;
  /// The finger is over an element of the on-screen user interface.
  bool IsOverUI = false;
  /// The tracker's TouchManager::ScalingFactor() as of this frame (1 for a
  /// record made by hand).
  float ScalingFactor = 1;
  /// The finger's path since the previous processed frame, each sample with
  /// the real moment it was seen, oldest first, the last at ScreenPosition
  /// (in the landing frame: from where it landed). Empty for a record made
  /// by hand.
  engine::TouchSamples Samples;

  /// Movement this frame, pixels.
  engine::Vec2 ScreenDelta() const { return ScreenPosition - PreviousScreenPosition; }
  /// Movement since landing, pixels.
  engine::Vec2 ScreenDeltaFromStart() const { return ScreenPosition - StartPosition; }
  /// ScreenDelta in pixels of a screen of the reference density.
  engine::Vec2 ScaledDelta() const;
  /// ScreenDeltaFromStart in pixels of a screen of the reference density.
  engine::Vec2 ScaledDeltaFromStart() const;
};

}  // namespace QuillfenTools::TouchInput
