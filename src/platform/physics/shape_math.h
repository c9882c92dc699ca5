// Small vector helpers shared by the physics module's shape code (internal).
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/physics/physics.h"

namespace engine::physics_detail::shape_math {

inline constexpr float kTiny = 1e-7f;

// `v` need not be unit (a capsule's core): the helper axis is chosen from
// its direction, or a short core along x would be crossed with x itself.
// Zero gives zero.
inline Vec3 AnyPerpendicular(Vec3 v) {
  float len = glm::length(v);
  if (len > 0) v /= len;
  Vec3 other = std::abs(v.x) < 0.57f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  return SafeNormalize(glm::cross(v, other));
}

inline Vec3 ClosestOnSegment(Vec3 a, Vec3 b, Vec3 p, float* tOut = nullptr) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  float t = len2 > kTiny ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  if (tOut) *tOut = t;
  return a + ab * t;
}

inline Vec3 ToLocal(const WorldShape& box, Vec3 p) {
  return glm::transpose(box.axes) * (p - box.center);
}
inline Vec3 ToWorld(const WorldShape& box, Vec3 local) {
  return box.center + box.axes * local;
}

}  // namespace engine::physics_detail::shape_math
