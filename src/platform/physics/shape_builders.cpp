// Shape builders and mass properties: the world shapes a collider reduces
// to, their bounds and extents, and the volume and inertia of each.
#include "platform/physics/geometry.h"

#include <cmath>

#include "platform/physics/shape_math.h"

namespace engine::physics_detail {
using namespace shape_math;

// Works at density one, so volume stands in for mass. The inertia is taken about the shape's
// centre and expressed in world axes.
void ShapeMass(const WorldShape& shape, float& volume, Mat3& inertia) {
  if (shape.kind == WorldShape::Kind::Box) {
    Vec3 h = shape.half;
    volume = 8 * h.x * h.y * h.z;
    Mat3 local(0);
    // Written with half extents, so the divisor is 3 rather than the usual 12. Half (1, 2, 3)
    // gives volume 48 and an x term of 16 * (4 + 9) = 208.
    local[0][0] = volume / 3 * (h.y * h.y + h.z * h.z);
    local[1][1] = volume / 3 * (h.x * h.x + h.z * h.z);
    local[2][2] = volume / 3 * (h.x * h.x + h.y * h.y);
    inertia = shape.axes * local * glm::transpose(shape.axes);
    return;
  }
  const float r = shape.radius;
  Vec3 axis = shape.b - shape.a;
  float len = glm::length(axis);
  float vSphere = 4.0f / 3.0f * kPi * r * r * r;
  float vCyl = kPi * r * r * len;
  volume = vSphere + vCyl;
  float along = vCyl * r * r / 2 + vSphere * 2 * r * r / 5;
  // The two end caps together weigh one sphere. Each hemisphere's centroid lies 3r/8 beyond its
  // end of the core, and shifting it to the capsule's centre gives the len * len / 4 and 3 * len *
  // r / 8 terms.
  float across = vCyl * (len * len / 12 + r * r / 4) +
                 vSphere * (2 * r * r / 5 + len * len / 4 + 3 * len * r / 8);
  // A sphere has no axis to divide by. At zero length the two moments agree, so one value serves
  // every direction.
  if (len < kTiny) {
    inertia = Mat3(along);
    return;
  }
  Vec3 u = axis / len;
  inertia = Mat3(across) + (along - across) * glm::outerProduct(u, u);
}

}  // namespace engine::physics_detail

namespace engine {

// ---------------------------------------------------------------- shapes

WorldShape WorldShape::Sphere(Vec3 center, float radius) {
  WorldShape s;
  s.kind = Kind::Round;
  // A sphere is a capsule whose core has zero length, which lets the Round code treat both alike.
  s.center = s.a = s.b = center;
  s.radius = radius;
  return s;
}

WorldShape WorldShape::Capsule(Vec3 a, Vec3 b, float radius) {
  WorldShape s;
  s.kind = Kind::Round;
  s.a = a;
  s.b = b;
  s.center = (a + b) * 0.5f;
  s.radius = radius;
  return s;
}

WorldShape WorldShape::Box(Vec3 center, const Mat3& axes, Vec3 half) {
  WorldShape s;
  s.kind = Kind::Box;
  s.center = center;
  s.axes = axes;
  s.half = half;
  return s;
}

Bounds WorldShape::bounds() const {
  if (kind == Kind::Round) {
    return {glm::min(a, b) - Vec3(radius), glm::max(a, b) + Vec3(radius)};
  }
  Vec3 e(0);
  // Each box axis adds its reach along every world axis. A half (1, 1, 1) box turned 45 degrees
  // about z reaches 0.707 + 0.707 = 1.414 in x.
  for (int j = 0; j < 3; ++j) e += glm::abs(axes[j]) * half[j];
  return {center - e, center + e};
}

float WorldShape::extent() const {
  if (kind == Kind::Round) return 0.5f * glm::length(b - a) + radius;
  return glm::length(half);
}

ShapeDistance WorldShape::Distance(Vec3 worldPoint) const {
  return physics_detail::SignedDistance(*this, worldPoint);
}

}  // namespace engine
