// Euler conversion for the z-x-y order (R = Ry * Rx * Rz). With that product
// the matrix entries read back as
//   R[1][2] = -sin x,  R[0][2] = sin y cos x,  R[2][2] = cos y cos x,
//   R[1][0] = cos x sin z,  R[1][1] = cos x cos z
// (row, column), which gives the three angles; at cos x == 0 roll and yaw
// share an axis and the roll is taken as 0.
#include "platform/math/math.h"

#include <algorithm>

namespace engine {

Quat AngleAxis(float degrees, Vec3 axisIn) {
  float len = glm::length(axisIn);
  if (len < kEpsilon) return Identity();
  return glm::angleAxis(degrees * kDegToRad, axisIn / len);
}

Quat Euler(Vec3 d) {
  return AngleAxis(d.y, axis::kUp) * AngleAxis(d.x, axis::kRight) * AngleAxis(d.z, axis::kForward);
}

namespace {
float Wrap360(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f) a -= 360.0f;
  // Snap values that are 360 within float noise to 0 so read-backs are stable.
  if (a > 360.0f - 1e-4f) a = 0;
  return a;
}
}  // namespace

Vec3 EulerAngles(Quat q) {
  q = glm::normalize(q);
  Mat3 m = glm::mat3_cast(q);  // glm: m[column][row]
  auto R = [&](int row, int col) { return m[col][row]; };
  float sx = std::clamp(-R(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(R(0, 2), R(2, 2));
    z = std::atan2(R(1, 0), R(1, 1));
  } else {
    z = 0;
    y = std::atan2(-R(2, 0), R(0, 0));
  }
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = SafeNormalize(forward);
  if (f == Vec3(0)) return Identity();
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < kEpsilon) {
    // Forward is parallel to up: pick any perpendicular right axis.
    r = glm::cross(std::abs(f.y) < 0.9f ? axis::kUp : axis::kForward, f);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  Mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

float DeltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d < 0) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float AngleBetween(Quat a, Quat b) {
  float dot = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return 2.0f * std::acos(dot) * kRadToDeg;
}

Quat SlerpShortest(Quat a, Quat b, float t) {
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(glm::slerp(a, b, t));
}

Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale) {
  Mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1);
  return m;
}

}  // namespace engine
