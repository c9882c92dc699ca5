// PinchDetector: pinch and turn of two fingers, from the platform's touches
// of this frame. Each tracker has its own; the results are kept until its
// next calculation, which resets them first.
#pragma once

#include "platform/input/input.h"
#include "platform/math/math.h"

namespace QuillfenTools::TouchInput {

class PinchDetector {
 public:
  /// Turn since the previous frame, degrees x pinchTurnRatio; positive is
  /// counter-clockwise. 0 when the turn is at most minTurnAngle.
  float turnAngleDelta = 0;
  /// Angle of the line from touch 0 to touch 1, degrees (0 when no turn).
  float turnAngle = 0;
  /// Change of the fingers' distance since the previous frame, pixels;
  /// positive when they move apart. 0 when at most minPinchDistance.
  float pinchDistanceDelta = 0;
  /// Distance between the fingers, pixels (0 when no pinch).
  float pinchDistance = 0;

  static constexpr float minPinchDistance = 0.1f;  ///< pixels
  static constexpr float minTurnAngle = 0.1f;      ///< degrees
  static constexpr float pinchTurnRatio = engine::kPi / 2;
  static constexpr float pinchRatio = 1;  ///< the pinch delta is passed on unscaled

  /// Resets the results, then computes them when the platform reports
  /// exactly two touches and at least one of them moved.
  void CalculatePinch(const engine::Input& platform);
  /// Angle of pos2 - pos1 counter-clockwise from +x, degrees in [0, 360];
  /// 0 for a (near) zero vector.
  static float Angle(engine::Vec2 pos1, engine::Vec2 pos2);
};

}  // namespace QuillfenTools::TouchInput
