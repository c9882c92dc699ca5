// Distances and rays against shapes: the signed distance to a rounded
// segment or an oriented box, the closest points of two segments, and ray
// casts against shapes and bounding boxes.
#include "platform/physics/geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/shape_math.h"

namespace engine::physics_detail {
using namespace shape_math;

// Returns fractions from 0 to 1 along each segment, not points. Zero-length segments are handled
// first because a and e, the squared lengths, are divisors below.
void ClosestSegmentPoints(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, float& s, float& t) {
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  if (a <= kTiny && e <= kTiny) {
    s = t = 0;
    return;
  }
  if (a <= kTiny) {
    s = 0;
    t = std::clamp(f / e, 0.0f, 1.0f);
    return;
  }
  float c = glm::dot(d1, r);
  if (e <= kTiny) {
    t = 0;
    s = std::clamp(-c / a, 0.0f, 1.0f);
    return;
  }
  float b = glm::dot(d1, d2);
  float denom = a * e - b * b;
  // Nearly parallel segments make denom vanish and have no single best pair, so s starts at the
  // first end and t follows from it. Scaling the limit by a * e makes this a test of angle, not of
  // length.
  s = denom > kTiny * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
  t = (b * s + f) / e;
  // Once t is pinned to an end, the old s no longer matches it and is solved again. For
  // (0,0,0)-(4,0,0) against (1,1,0)-(2,2,0), s = 0 gives t = -1; pinning t to 0 moves s to 4 / 16
  // = 0.25, the point (1,0,0).
  if (t < 0) {
    t = 0;
    s = std::clamp(-c / a, 0.0f, 1.0f);
  } else if (t > 1) {
    t = 1;
    s = std::clamp((b - c) / a, 0.0f, 1.0f);
  }
}

ShapeDistance SignedDistance(const WorldShape& shape, Vec3 p) {
  ShapeDistance out;
  if (shape.kind == WorldShape::Kind::Round) {
    Vec3 q = ClosestOnSegment(shape.a, shape.b, p);
    Vec3 v = p - q;
    float d = glm::length(v);
    Vec3 n;
    if (d > kTiny) {
      n = v / d;
    } else {
      // A point on the core has no outward direction, so any sideways one serves a capsule and up
      // serves a sphere. The normal stays unit length.
      Vec3 axis = shape.b - shape.a;
      n = glm::length(axis) > kTiny ? AnyPerpendicular(axis) : axis::kUp;
    }
    out.distance = d - shape.radius;
    out.normal = n;
    out.point = q + n * shape.radius;
    return out;
  }
  Vec3 local = ToLocal(shape, p);
  const Vec3 h = shape.half;
  // Clamping leaves an inside point unchanged, so a zero offset below means inside or on the
  // surface.
  Vec3 c = glm::clamp(local, -h, h);
  Vec3 d = local - c;
  float dist = glm::length(d);
  if (dist > kTiny) {
    out.distance = dist;
    out.normal = shape.axes * (d / dist);
    out.point = ToWorld(shape, c);
    return out;
  }
  // Inside: the nearest face.
  int axis = 0;
  float best = INFINITY;
  for (int k = 0; k < 3; ++k) {
    // With half (1, 2, 1) and local (0.5, 1.8, 0) the gaps are 0.5, 0.2 and 1, so the +y face wins
    // and the distance is -0.2.
    float gap = h[k] - std::abs(local[k]);
    if (gap < best) {
      best = gap;
      axis = k;
    }
  }
  float sgn = local[axis] >= 0 ? 1.0f : -1.0f;
  Vec3 n(0);
  n[axis] = sgn;
  Vec3 onFace = local;
  onFace[axis] = sgn * h[axis];
  out.distance = -best;
  out.normal = shape.axes * n;
  out.point = ToWorld(shape, onFace);
  return out;
}

bool RayHitsBounds(const Bounds& box, Vec3 origin, Vec3 invDir, float maxT) {
  // Starting at zero rejects boxes wholly behind the origin.
  float t0 = 0, t1 = maxT;
  for (int k = 0; k < 3; ++k) {
    float ta = (box.min[k] - origin[k]) * invDir[k];
    float tb = (box.max[k] - origin[k]) * invDir[k];
    if (std::isnan(ta) || std::isnan(tb)) {
      // Parallel to the slab and on its plane: inside if within.
      if (origin[k] < box.min[k] || origin[k] > box.max[k]) return false;
      continue;
    }
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

bool RayCast(const WorldShape& shape, Vec3 origin, Vec3 dir, float maxT, float& tHit,
             Vec3& normal) {
  // A ray that starts inside a shape does not hit it, so the code below looks only for entry
  // points.
  if (SignedDistance(shape, origin).distance < 0) return false;
  if (shape.kind == WorldShape::Kind::Box) {
    Vec3 o = ToLocal(shape, origin), d = glm::transpose(shape.axes) * dir;
    float t0 = 0, t1 = maxT;
    int enterAxis = -1;
    for (int k = 0; k < 3; ++k) {
      if (std::abs(d[k]) < kTiny) {
        if (std::abs(o[k]) > shape.half[k]) return false;
        continue;
      }
      float ta = (-shape.half[k] - o[k]) / d[k], tb = (shape.half[k] - o[k]) / d[k];
      if (ta > tb) std::swap(ta, tb);
      // The ray is inside the box only after entering every slab, so the latest entry gives the
      // hit and its face. From (-3, -2, 0) along (0.8, 0.6, 0) into a half (1, 1, 1) box, x enters
      // at 2.5 and y at 1.67, so the hit is on the -x face.
      if (ta > t0) {
        t0 = ta;
        enterAxis = k;
      }
      t1 = std::min(t1, tb);
      if (t0 > t1) return false;
    }
    if (enterAxis < 0) return false;
    Vec3 n(0);
    n[enterAxis] = d[enterAxis] > 0 ? -1.0f : 1.0f;
    tHit = t0;
    normal = shape.axes * n;
    return true;
  }
  const float r = shape.radius;
  float best = INFINITY;
  auto sphere = [&](Vec3 c) {
    Vec3 oc = origin - c;
    float b = glm::dot(oc, dir), cc = glm::dot(oc, oc) - r * r;
    float disc = b * b - cc;
    if (disc < 0) return;
    // The smaller root is the entry. The quadratic has no leading coefficient because dir must be
    // unit length.
    float t = -b - std::sqrt(disc);
    if (t >= 0 && t < best) best = t;
  };
  sphere(shape.a);
  sphere(shape.b);
  Vec3 ba = shape.b - shape.a;
  float baba = glm::dot(ba, ba);
  if (baba > kTiny) {
    Vec3 oc = origin - shape.a;
    float bard = glm::dot(ba, dir), baoc = glm::dot(ba, oc);
    float k2 = baba - bard * bard;
    // A ray running along the core can enter only through the end spheres, already tested.
    if (k2 > kTiny) {
      float k1 = baba * glm::dot(oc, dir) - baoc * bard;
      float k0 = baba * glm::dot(oc, oc) - baoc * baoc - r * r * baba;
      float disc = k1 * k1 - k2 * k0;
      if (disc >= 0) {
        float t = (-k1 - std::sqrt(disc)) / k2;
        // y is the hit's place along the core times the core's length, so 0 to baba spans the
        // cylinder. Hits beyond that belong to the end spheres.
        float y = baoc + t * bard;
        if (t >= 0 && y > 0 && y < baba && t < best) best = t;
      }
    }
  }
  if (!(best <= maxT)) return false;
  tHit = best;
  Vec3 p = origin + dir * best;
  normal = SafeNormalize(p - ClosestOnSegment(shape.a, shape.b, p));
  // With zero radius the hit lies on the core itself and gives no direction, so the normal faces
  // back along the ray.
  if (glm::length(normal) < 0.5f) normal = -dir;
  return true;
}

}  // namespace engine::physics_detail
