/*
 * Measures the spread and turn of two fingers by comparing their current positions with those
 * rebuilt from each touch's delta, and thresholds the two separately, so one frame can yield
 * either, both or neither.
 */
#include "input/touch/pinch_detector.h"

#include <algorithm>
#include <cmath>

namespace QuillfenTools::TouchInput {

void PinchDetector::CalculatePinch(const engine::Input& platform) {
  pinchDistanceDelta = pinchDistance = turnAngleDelta = turnAngle = 0;
  if (platform.touchCount() != 2) return;
  const engine::Touch& t0 = platform.GetTouch(0);
  const engine::Touch& t1 = platform.GetTouch(1);
  if (t0.phase != engine::TouchPhase::Moved && t1.phase != engine::TouchPhase::Moved) return;
  const engine::Vec2 p0 = t0.position, p1 = t1.position;
  const engine::Vec2 before0 = p0 - t0.deltaPosition, before1 = p1 - t1.deltaPosition;

  pinchDistance = glm::distance(p0, p1);
  pinchDistanceDelta = pinchDistance - glm::distance(before0, before1);
  // Written as a negated test so that a NaN change is zeroed too.
  if (!(std::abs(pinchDistanceDelta) > minPinchDistance)) pinchDistanceDelta = pinchDistance = 0;

  turnAngle = Angle(p0, p1);
  turnAngleDelta = engine::DeltaAngle(Angle(before0, before1), turnAngle);
  if (std::abs(turnAngleDelta) > minTurnAngle) {
    turnAngleDelta *= pinchTurnRatio;
  } else {
    turnAngleDelta = turnAngle = 0;
  }
}

float PinchDetector::Angle(engine::Vec2 pos1, engine::Vec2 pos2) {
  const engine::Vec2 v = pos2 - pos1;
  const float length = std::sqrt(glm::dot(v, v));  // |v| |+x|
  float a = 0;
  if (length >= 1e-15f) a = std::acos(std::clamp(v.x / length, -1.0f, 1.0f)) * engine::kRadToDeg;
  // acos covers only 0 to 180, so a downward vector is mirrored: (0, -1) gives 90, returned as
  // 270.
  return v.y < 0 ? 360 - a : a;
}

}  // namespace QuillfenTools::TouchInput
