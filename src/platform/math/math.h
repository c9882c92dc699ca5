// math: the vector, quaternion and rectangle types of the engine and the
// conventions every other module assumes.
//
// World space: x right, y up, z forward. Rotations are glm quaternions; a
// rotation of +90 degrees about y turns forward (0, 0, 1) into right (1, 0, 0).
// Euler angles are in degrees and applied z first, then x, then y:
//   Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward)
// EulerAngles() reads a rotation back in the same convention, each angle in
// [0, 360). Screen positions are pixels, x right, y up, origin bottom-left.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

/// Unit axes of world space.
namespace axis {
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
}  // namespace axis

/// The identity rotation (glm's default constructor leaves a quat uninitialised).
inline Quat Identity() {
  return Quat(1, 0, 0, 0);
}

/// Rotation of `degrees` about `axis` (need not be normalised; a zero axis gives identity).
Quat AngleAxis(float degrees, Vec3 axis);

/// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) {
  return Euler(Vec3(x, y, z));
}

/// Euler angles in degrees of `q`, same convention as Euler(), each in [0, 360).
/// For pitch exactly +-90 degrees the roll is reported as 0.
Vec3 EulerAngles(Quat q);

/// Rotation whose forward axis points along `forward` and whose up axis is as
/// close to `up` as possible. A zero `forward` gives identity.
Quat LookRotation(Vec3 forward, Vec3 up = axis::kUp);

/// Shortest signed difference from angle `from` to angle `to`, degrees in (-180, 180].
float DeltaAngle(float from, float to);

/// Angle in degrees between two rotations (0 to 180).
float AngleBetween(Quat a, Quat b);

/// Spherical interpolation that always takes the short way.
Quat SlerpShortest(Quat a, Quat b, float t);

/// Translation * rotation * scale.
Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale);

/// Length below which a vector counts as zero in normalisation.
inline constexpr float kEpsilon = 1e-6f;

/// Normalised copy, or zero for a (near) zero vector.
inline Vec3 SafeNormalize(Vec3 v) {
  float len = glm::length(v);
  return len > kEpsilon ? v / len : Vec3(0);
}

/// Whether every component is finite.
inline bool IsFinite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// A rectangle: minimum corner and size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  /// Minimum edges included, maximum edges excluded.
  bool Contains(Vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  bool operator==(const Rect&) const = default;
};

/// Linear RGBA colour, components 0 to 1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

inline Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace engine
