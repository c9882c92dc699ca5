// Problem: a sight line must meet the meshes as they are drawn, including
// pieces that have no collider (an arch post, a gate) and pieces drawn
// see-through. Approach: take the segment into the mesh object's own frame,
// where every primitive is a unit shape at the origin, and clip it there:
// slabs for the box, the y slab and then a circle in x-z for the cylinder,
// the closest approach for the sphere and the capsule's core. Assumes the
// object's matrix can be inverted (a zero scale draws nothing anyway).
#include "app/drawn_sight.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace drawn_sight {

namespace {

using engine::Vec3;

constexpr float kHalf = 0.5f;         // half the unit box, the sphere's and capsule's radius
constexpr float kCylinderHalf = 1;    // half the cylinder's height
constexpr float kCapsuleCore = 0.5f;  // half the straight part of the capsule

struct Segment {
  Vec3 from, to;
};

/// Clips t in [t0, t1] of p + t d to lo <= axis <= hi; false if nothing is left.
bool ClipSlab(float p, float d, float lo, float hi, float& t0, float& t1) {
  if (std::abs(d) < 1e-9f) return p >= lo && p <= hi;
  float a = (lo - p) / d, b = (hi - p) / d;
  if (a > b) std::swap(a, b);
  t0 = std::max(t0, a);
  t1 = std::min(t1, b);
  return t0 <= t1;
}

/// The smallest distance from the origin to the segment's points in [t0, t1], squared, in x-z.
float FlatDistanceSquared(Vec3 p, Vec3 d, float t0, float t1) {
  const float dd = d.x * d.x + d.z * d.z;
  float t = dd > 1e-12f ? -(p.x * d.x + p.z * d.z) / dd : t0;
  t = std::clamp(t, t0, t1);
  const float x = p.x + d.x * t, z = p.z + d.z * t;
  return x * x + z * z;
}

/// The smallest distance from `c` to the segment, squared.
float DistanceSquared(Vec3 p, Vec3 d, Vec3 c) {
  const float dd = glm::dot(d, d);
  const float t = dd > 1e-12f ? std::clamp(glm::dot(c - p, d) / dd, 0.0f, 1.0f) : 0.0f;
  const Vec3 q = p + d * t - c;
  return glm::dot(q, q);
}

bool Crosses(engine::PrimitiveMesh kind, const Segment& s) {
  const Vec3 p = s.from, d = s.to - s.from;
  float t0 = 0, t1 = 1;
  switch (kind) {
    case engine::PrimitiveMesh::Box:
      return ClipSlab(p.x, d.x, -kHalf, kHalf, t0, t1) &&
             ClipSlab(p.y, d.y, -kHalf, kHalf, t0, t1) && ClipSlab(p.z, d.z, -kHalf, kHalf, t0, t1);
    case engine::PrimitiveMesh::Sphere:
      return DistanceSquared(p, d, Vec3(0)) <= kHalf * kHalf;
    case engine::PrimitiveMesh::Cylinder:
      return ClipSlab(p.y, d.y, -kCylinderHalf, kCylinderHalf, t0, t1) &&
             FlatDistanceSquared(p, d, t0, t1) <= kHalf * kHalf;
    case engine::PrimitiveMesh::Capsule:
      return (ClipSlab(p.y, d.y, -kCapsuleCore, kCapsuleCore, t0, t1) &&
              FlatDistanceSquared(p, d, t0, t1) <= kHalf * kHalf) ||
             DistanceSquared(p, d, Vec3(0, kCapsuleCore, 0)) <= kHalf * kHalf ||
             DistanceSquared(p, d, Vec3(0, -kCapsuleCore, 0)) <= kHalf * kHalf;
    case engine::PrimitiveMesh::Plane:
      // The face at y = 0: crossed where the segment meets it within 1 x 1.
      if (std::abs(d.y) < 1e-9f) return false;
      t0 = -p.y / d.y;
      if (t0 < 0 || t0 > 1) return false;
      return std::abs(p.x + d.x * t0) <= kHalf && std::abs(p.z + d.z * t0) <= kHalf;
  }
  return false;
}

Segment ToLocal(const engine::MeshRenderer& mesh, Vec3 a, Vec3 b) {
  const engine::Mat4 toLocal = mesh.transform().worldToLocalMatrix();
  return {Vec3(toLocal * glm::vec4(a, 1)), Vec3(toLocal * glm::vec4(b, 1))};
}

bool Finite(const Segment& s) {
  return std::isfinite(s.from.x) && std::isfinite(s.from.y) && std::isfinite(s.from.z) &&
         std::isfinite(s.to.x) && std::isfinite(s.to.y) && std::isfinite(s.to.z);
}

}  // namespace

float Opacity(const engine::MeshRenderer& mesh) {
  if (!mesh.isActiveAndEnabled()) return 0;
  const float a = mesh.baseColor.a;
  return std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f;
}

bool SegmentCrosses(const engine::MeshRenderer& mesh, engine::Vec3 a, engine::Vec3 b) {
  const Segment s = ToLocal(mesh, a, b);
  return Finite(s) && Crosses(mesh.mesh, s);
}

bool Holds(const engine::MeshRenderer& mesh, engine::Vec3 point) {
  if (mesh.mesh == engine::PrimitiveMesh::Plane) return false;
  const Segment s = ToLocal(mesh, point, point);
  return Finite(s) && Crosses(mesh.mesh, s);
}

std::string PieceName(const engine::MeshRenderer& mesh) {
  const engine::Transform* piece = &mesh.transform();
  if (piece->gameObject().name() == "Mesh" && piece->parent()) piece = piece->parent();
  const engine::Transform* parent = piece->parent();
  return piece->gameObject().name() +
         (parent ? " (" + parent->gameObject().name() + ")" : std::string());
}

}  // namespace drawn_sight
