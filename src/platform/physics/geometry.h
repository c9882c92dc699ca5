// Shape geometry of the physics module (internal; not part of its contract).
//
// A collider is reduced to one of two world-space primitives: a rounded
// segment (a sphere is a segment of length zero, a capsule a longer one) or
// an oriented box. Everything below works on those: bounds, signed distance,
// rays, and contact manifolds with a look-ahead margin.
#pragma once

#include <cstdint>

#include "platform/physics/physics.h"

namespace engine::physics_detail {

// The public WorldShape (physics.h) is the module's own shape value.
using WorldShape = engine::WorldShape;

/// The world shape of a collider, from a given world matrix, rotation and
/// scale of its object.
WorldShape MakeWorldShape(const Collider& c, const Mat4& world, Quat rotation, Vec3 scale);

/// Signed distance from `p` to the surface (negative inside).
ShapeDistance SignedDistance(const WorldShape& shape, Vec3 p);

/// Nearest ray hit with 0 <= t <= maxT, `dir` unit. A ray that starts inside
/// the shape does not hit it.
bool RayCast(const WorldShape& shape, Vec3 origin, Vec3 dir, float maxT, float& t, Vec3& normal);

/// Whether the ray (unit `dir`, up to maxT) meets the box [min, max].
bool RayHitsBounds(const Bounds& box, Vec3 origin, Vec3 invDir, float maxT);

struct ManifoldPoint {
  Vec3 point{0};         // world, midway between the surfaces
  float separation = 0;  // along the normal; negative when overlapping
  uint32_t id = 0;       // feature key, stable while the same features touch
};

struct Manifold {
  Vec3 normal{0, 1, 0};  // unit, from shape A towards shape B
  ManifoldPoint points[4];
  int count = 0;
  // Set when one side is a box and the contact is on its edge or corner
  // rather than inside one of its faces: which side, the point on the box,
  // and the faces that meet there (box axis and outward sign).
  int boxEdgeSide = -1;  // 0 = A, 1 = B, -1 = none
  Vec3 boxEdgePoint{0};
  int boxFaceCount = 0;
  int boxFaceAxis[3] = {0, 0, 0};
  float boxFaceSign[3] = {1, 1, 1};

  float minSeparation() const;
};

/// Contact points of two shapes that are closer than `margin` (may be
/// negative separation). An empty manifold when they are farther apart.
Manifold Collide(const WorldShape& a, const WorldShape& b, float margin);

/// Redoes a round-shape-against-box edge contact as a contact with face
/// `face` (an index into the manifold's box faces): for edges shared with a
/// neighbouring box, where the true edge normal would snag.
void FlattenOntoBoxFace(Manifold& m, const WorldShape& a, const WorldShape& b, int face);

/// Closest points between segments p1-q1 and p2-q2 (parameters s, t in [0, 1]).
void ClosestSegmentPoints(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, float& s, float& t);

/// Mass properties of a shape of density 1: volume and inertia about its
/// centre in world axes.
void ShapeMass(const WorldShape& shape, float& volume, Mat3& inertia);

}  // namespace engine::physics_detail
