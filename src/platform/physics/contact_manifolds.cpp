// Contact manifolds between shapes.
//
// Problem: the solver needs, for each pair of nearby shapes, a few contact
// points with a shared normal and their separations, including pairs that
// are still apart (look-ahead contacts keep fast bodies from tunnelling).
//
// Approach, by pair:
//   round / round  closest points of the two segments; two points when the
//                  segments lie side by side, so a lying capsule rests flat;
//   round / box    the segment is brought into the box's frame. If it does
//                  not cross the box, the closest point is found by a golden
//                  section search (distance to a box is convex along a
//                  segment); a face contact is clipped to the face to give up
//                  to two points. If it crosses the box, the face needing the
//                  least push is taken;
//   box / box      separating-axis test over the 15 axes; a face contact clips
//                  the incident face against the reference face's sides, an
//                  edge contact takes the closest points of the two edges.
// Assumes shapes of sane size (1e-4 to 1e4 units); degenerate directions fall
// back to a fixed axis rather than dividing by zero.
#include "platform/physics/geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/shape_math.h"

namespace engine::physics_detail {
using namespace shape_math;
namespace {

// A box face is preferred over a box edge unless the edge separates by more
// than this, so resting boxes keep face contacts (units).
constexpr float kFacePreference = 0.005f;

Manifold Flip(Manifold m) {
  m.normal = -m.normal;
  if (m.boxEdgeSide >= 0) m.boxEdgeSide = 1 - m.boxEdgeSide;
  return m;
}

void AddPoint(Manifold& m, Vec3 point, float separation, uint32_t id) {
  if (m.count >= 4) return;
  m.points[m.count++] = {point, separation, id};
}

// ---------------------------------------------------------------- round / round

Manifold CollideRounds(const WorldShape& A, const WorldShape& B, float margin) {
  Manifold m;
  float s = 0, t = 0;
  ClosestSegmentPoints(A.a, A.b, B.a, B.b, s, t);
  Vec3 pA = A.a + (A.b - A.a) * s;
  Vec3 pB = B.a + (B.b - B.a) * t;
  Vec3 d = pB - pA;
  float dist = glm::length(d);
  float rr = A.radius + B.radius;
  if (dist - rr > margin) return m;
  Vec3 n;
  if (dist > kTiny) {
    n = d / dist;
  } else {
    Vec3 axis = A.b - A.a;
    if (glm::length(axis) < kTiny) axis = B.b - B.a;
    n = glm::length(axis) > kTiny ? AnyPerpendicular(axis) : axis::kUp;
  }
  m.normal = n;

  Vec3 uA = A.b - A.a, uB = B.b - B.a;
  float lenA = glm::length(uA), lenB = glm::length(uB);
  if (lenA > 1e-4f && lenB > 1e-4f && std::abs(glm::dot(uA / lenA, uB / lenB)) > 0.995f) {
    // Side by side: contacts at both ends of the overlap of B's span on A.
    Vec3 dirA = uA / lenA;
    float tb0 = glm::dot(B.a - A.a, dirA), tb1 = glm::dot(B.b - A.a, dirA);
    float lo = std::max(0.0f, std::min(tb0, tb1)), hi = std::min(lenA, std::max(tb0, tb1));
    if (hi - lo > 1e-3f) {
      for (int i = 0; i < 2; ++i) {
        Vec3 onA = A.a + dirA * (i == 0 ? lo : hi);
        Vec3 onB = ClosestOnSegment(B.a, B.b, onA);
        float sep = glm::dot(onB - onA, n) - rr;
        if (sep <= margin) AddPoint(m, onA + n * (A.radius + sep * 0.5f), sep, uint32_t(i));
      }
      if (m.count > 0) return m;
    }
  }
  float sep = dist - rr;
  AddPoint(m, pA + n * (A.radius + sep * 0.5f), sep, 2);
  return m;
}

// ---------------------------------------------------------------- round / box

float PointBoxDistance2(Vec3 p, Vec3 h) {
  Vec3 c = glm::clamp(p, -h, h);
  Vec3 d = p - c;
  return glm::dot(d, d);
}

// Clips the segment p0 + (p1 - p0) t, t in [t0, t1], to |coordinate axis| <= h.
bool ClipToSlab(Vec3 p0, Vec3 p1, int axis, float h, float& t0, float& t1) {
  float o = p0[axis], d = p1[axis] - p0[axis];
  if (std::abs(d) < kTiny) return std::abs(o) <= h;
  float ta = (-h - o) / d, tb = (h - o) / d;
  if (ta > tb) std::swap(ta, tb);
  t0 = std::max(t0, ta);
  t1 = std::min(t1, tb);
  return t0 <= t1;
}

// Round shape A (segment a-b, radius r) against box B; normal from A to B.
Manifold CollideRoundBox(const WorldShape& A, const WorldShape& B, float margin) {
  Manifold m;
  const Vec3 h = B.half;
  const float r = A.radius;
  Vec3 p0 = ToLocal(B, A.a), p1 = ToLocal(B, A.b);
  Vec3 seg = p1 - p0;

  float c0 = 0, c1 = 1;
  bool crosses = true;
  for (int k = 0; k < 3 && crosses; ++k) crosses = ClipToSlab(p0, p1, k, h[k], c0, c1);
  if (crosses) {
    // The core segment is inside the box: push out through the face needing
    // the least travel.
    float bestDepth = INFINITY;
    int bestAxis = 1;
    float bestSign = 1;
    for (int k = 0; k < 3; ++k) {
      for (float sgn : {-1.0f, 1.0f}) {
        float depth = h[k] + r - std::min(sgn * p0[k], sgn * p1[k]);
        if (depth < bestDepth) {
          bestDepth = depth;
          bestAxis = k;
          bestSign = sgn;
        }
      }
    }
    Vec3 nLocal(0);
    nLocal[bestAxis] = bestSign;
    Vec3 nBoxOut = B.axes * nLocal;  // from B towards A
    m.normal = -nBoxOut;
    bool degenerate = glm::length(seg) < 1e-4f;
    for (int i = 0; i < (degenerate ? 1 : 2); ++i) {
      Vec3 p = i == 0 ? p0 : p1;
      float sep = bestSign * p[bestAxis] - h[bestAxis] - r;
      if (sep <= margin) {
        Vec3 surfaceA = ToWorld(B, p) - nBoxOut * r;
        AddPoint(m, surfaceA - nBoxOut * (sep * 0.5f), sep,
                 uint32_t(16 + bestAxis * 2 + (bestSign > 0) * 1) * 4 + i);
      }
    }
    return m;
  }

  // Closest segment parameter by golden section (the distance is convex in t).
  float lo = 0, hi = 1;
  float t;
  if (glm::length(seg) < 1e-6f) {
    t = 0;
  } else {
    constexpr float g = 0.6180339887f;
    float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    float f1 = PointBoxDistance2(p0 + seg * x1, h), f2 = PointBoxDistance2(p0 + seg * x2, h);
    for (int it = 0; it < 40; ++it) {
      if (f1 <= f2) {
        hi = x2;
        x2 = x1;
        f2 = f1;
        x1 = hi - g * (hi - lo);
        f1 = PointBoxDistance2(p0 + seg * x1, h);
      } else {
        lo = x1;
        x1 = x2;
        f1 = f2;
        x2 = lo + g * (hi - lo);
        f2 = PointBoxDistance2(p0 + seg * x2, h);
      }
    }
    t = 0.5f * (lo + hi);
    // The ends are the usual answer; take them exactly when they are as close.
    float ft = PointBoxDistance2(p0 + seg * t, h);
    if (PointBoxDistance2(p0, h) <= ft + 1e-9f)
      t = 0;
    else if (PointBoxDistance2(p1, h) <= ft + 1e-9f)
      t = 1;
  }
  Vec3 q = p0 + seg * t;
  Vec3 c = glm::clamp(q, -h, h);
  Vec3 d = q - c;
  float dist = glm::length(d);
  if (dist - r > margin) return m;

  int clampedAxes = 0, faceAxis = 0;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(q[k]) > h[k]) {
      ++clampedAxes;
      faceAxis = k;
    }
  }
  Vec3 nLocalOut = dist > kTiny ? d / dist : Vec3(0, 1, 0);
  Vec3 nBoxOut = B.axes * nLocalOut;
  m.normal = -nBoxOut;

  if (clampedAxes == 1) {
    // Face contact: the part of the segment over the face gives up to two points.
    float sgn = q[faceAxis] > 0 ? 1.0f : -1.0f;
    float t0 = 0, t1 = 1;
    bool over = true;
    for (int k = 0; k < 3 && over; ++k) {
      if (k != faceAxis) over = ClipToSlab(p0, p1, k, h[k], t0, t1);
    }
    if (over) {
      Vec3 faceN =
          B.axes * Vec3(faceAxis == 0 ? sgn : 0, faceAxis == 1 ? sgn : 0, faceAxis == 2 ? sgn : 0);
      m.normal = -faceN;
      bool single = t1 - t0 < 1e-5f || glm::length(seg) < 1e-4f;
      for (int i = 0; i < (single ? 1 : 2); ++i) {
        float ti = single ? t : (i == 0 ? t0 : t1);
        Vec3 pi = p0 + seg * ti;
        float sep = sgn * pi[faceAxis] - h[faceAxis] - r;
        if (sep <= margin) {
          Vec3 surfaceA = ToWorld(B, pi) - faceN * r;
          AddPoint(m, surfaceA - faceN * (sep * 0.5f), sep,
                   uint32_t(faceAxis * 2 + (sgn > 0)) * 4 + i);
        }
      }
      if (m.count > 0) return m;
      m.normal = -nBoxOut;
    }
  }
  float sep = dist - r;
  Vec3 cWorld = ToWorld(B, c);
  AddPoint(m, cWorld + nBoxOut * (sep * 0.5f), sep, 64 + uint32_t(clampedAxes));
  if (clampedAxes >= 2) {
    m.boxEdgeSide = 1;
    m.boxEdgePoint = cWorld;
    for (int k = 0; k < 3; ++k) {
      if (std::abs(q[k]) > h[k]) {
        m.boxFaceAxis[m.boxFaceCount] = k;
        m.boxFaceSign[m.boxFaceCount] = q[k] > 0 ? 1.0f : -1.0f;
        ++m.boxFaceCount;
      }
    }
  }
  return m;
}

// ---------------------------------------------------------------- box / box

Vec3 Axis(const WorldShape& s, int i) {
  return s.axes[i];
}

struct ClipVertex {
  Vec3 p;
  uint32_t id;
};

// Keeps the part of `poly` with dot(x, n) <= offset.
int ClipPolygon(const ClipVertex* in, int count, ClipVertex* out, Vec3 n, float offset,
                uint32_t plane) {
  int outCount = 0;
  for (int i = 0; i < count; ++i) {
    const ClipVertex& a = in[i];
    const ClipVertex& b = in[(i + 1) % count];
    float da = glm::dot(a.p, n) - offset, db = glm::dot(b.p, n) - offset;
    if (da <= 0) out[outCount++] = a;
    if ((da <= 0) != (db <= 0)) {
      float t = da / (da - db);
      out[outCount++] = {a.p + (b.p - a.p) * t, 32 + plane * 8 + uint32_t(i)};
    }
  }
  return outCount;
}

Manifold FaceContact(const WorldShape& ref, const WorldShape& inc, int refAxis, float margin,
                     bool refIsA) {
  Manifold m;
  Vec3 d = inc.center - ref.center;
  Vec3 nr = Axis(ref, refAxis);
  if (glm::dot(nr, d) < 0) nr = -nr;

  int incAxis = 0;
  float best = -1;
  for (int j = 0; j < 3; ++j) {
    float v = std::abs(glm::dot(Axis(inc, j), nr));
    if (v > best) {
      best = v;
      incAxis = j;
    }
  }
  Vec3 ni = Axis(inc, incAxis);
  if (glm::dot(ni, nr) > 0) ni = -ni;
  Vec3 faceCenter = inc.center + ni * inc.half[incAxis];
  int u = (incAxis + 1) % 3, v = (incAxis + 2) % 3;
  Vec3 U = Axis(inc, u) * inc.half[u], V = Axis(inc, v) * inc.half[v];
  ClipVertex bufA[16], bufB[16];
  bufA[0] = {faceCenter + U + V, 0};
  bufA[1] = {faceCenter - U + V, 1};
  bufA[2] = {faceCenter - U - V, 2};
  bufA[3] = {faceCenter + U - V, 3};
  int count = 4;
  int ru = (refAxis + 1) % 3, rv = (refAxis + 2) % 3;
  struct Plane {
    Vec3 n;
    float offset;
  } planes[4] = {
      {Axis(ref, ru), glm::dot(Axis(ref, ru), ref.center) + ref.half[ru]},
      {-Axis(ref, ru), -glm::dot(Axis(ref, ru), ref.center) + ref.half[ru]},
      {Axis(ref, rv), glm::dot(Axis(ref, rv), ref.center) + ref.half[rv]},
      {-Axis(ref, rv), -glm::dot(Axis(ref, rv), ref.center) + ref.half[rv]},
  };
  ClipVertex* in = bufA;
  ClipVertex* out = bufB;
  for (uint32_t p = 0; p < 4 && count > 0; ++p) {
    count = ClipPolygon(in, count, out, planes[p].n, planes[p].offset, p);
    std::swap(in, out);
  }
  float refOffset = glm::dot(nr, ref.center) + ref.half[refAxis];
  ClipVertex kept[16];
  float seps[16];
  int keptCount = 0;
  for (int i = 0; i < count; ++i) {
    float sep = glm::dot(nr, in[i].p) - refOffset;
    if (sep <= margin) {
      seps[keptCount] = sep;
      kept[keptCount++] = in[i];
    }
  }
  if (keptCount == 0) return m;

  // At most four: the deepest, the farthest from it, then the two farthest
  // either side of the line through those.
  int chosen[4];
  int chosenCount = 0;
  if (keptCount <= 4) {
    for (int i = 0; i < keptCount; ++i) chosen[chosenCount++] = i;
  } else {
    int i0 = 0;
    for (int i = 1; i < keptCount; ++i) {
      if (seps[i] < seps[i0]) i0 = i;
    }
    int i1 = -1;
    float far = -1;
    for (int i = 0; i < keptCount; ++i) {
      float dd = glm::length(kept[i].p - kept[i0].p);
      if (i != i0 && dd > far) {
        far = dd;
        i1 = i;
      }
    }
    Vec3 side = glm::cross(nr, kept[i1].p - kept[i0].p);
    int i2 = -1, i3 = -1;
    float maxS = 0, minS = 0;
    for (int i = 0; i < keptCount; ++i) {
      if (i == i0 || i == i1) continue;
      float sd = glm::dot(kept[i].p - kept[i0].p, side);
      if (sd > maxS) {
        maxS = sd;
        i2 = i;
      }
      if (sd < minS) {
        minS = sd;
        i3 = i;
      }
    }
    chosen[chosenCount++] = i0;
    chosen[chosenCount++] = i1;
    if (i2 >= 0) chosen[chosenCount++] = i2;
    if (i3 >= 0) chosen[chosenCount++] = i3;
  }
  uint32_t faceKey = uint32_t(refAxis + (refIsA ? 0 : 3)) * 16 + uint32_t(incAxis) * 4;
  for (int c = 0; c < chosenCount; ++c) {
    int i = chosen[c];
    AddPoint(m, kept[i].p - nr * (seps[i] * 0.5f), seps[i], faceKey * 256 + kept[i].id);
  }
  m.normal = refIsA ? nr : -nr;
  return m;
}

Manifold CollideBoxes(const WorldShape& A, const WorldShape& B, float margin) {
  Manifold m;
  Vec3 d = B.center - A.center;
  float R[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(Axis(A, i), Axis(B, j));
      absR[i][j] = std::abs(R[i][j]) + 1e-6f;
    }
  }
  float faceA = -INFINITY, faceB = -INFINITY, edge = -INFINITY;
  int faceAAxis = 0, faceBAxis = 0, edgeI = -1, edgeJ = -1;
  Vec3 edgeN(0);
  for (int i = 0; i < 3; ++i) {
    float rb = B.half[0] * absR[i][0] + B.half[1] * absR[i][1] + B.half[2] * absR[i][2];
    float sep = std::abs(glm::dot(d, Axis(A, i))) - (A.half[i] + rb);
    if (sep > margin) return m;
    if (sep > faceA) {
      faceA = sep;
      faceAAxis = i;
    }
  }
  for (int j = 0; j < 3; ++j) {
    float ra = A.half[0] * absR[0][j] + A.half[1] * absR[1][j] + A.half[2] * absR[2][j];
    float sep = std::abs(glm::dot(d, Axis(B, j))) - (ra + B.half[j]);
    if (sep > margin) return m;
    if (sep > faceB) {
      faceB = sep;
      faceBAxis = j;
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      Vec3 axis = glm::cross(Axis(A, i), Axis(B, j));
      float len = glm::length(axis);
      if (len < 1e-3f) continue;  // parallel edges: the face axes cover them
      Vec3 n = axis / len;
      float ra = 0, rb = 0;
      for (int k = 0; k < 3; ++k) {
        ra += A.half[k] * std::abs(glm::dot(Axis(A, k), n));
        rb += B.half[k] * std::abs(glm::dot(Axis(B, k), n));
      }
      float sep = std::abs(glm::dot(d, n)) - (ra + rb);
      if (sep > margin) return m;
      if (sep > edge) {
        edge = sep;
        edgeI = i;
        edgeJ = j;
        edgeN = n;
      }
    }
  }
  float bestFace = std::max(faceA, faceB);
  if (edgeI >= 0 && edge > bestFace + kFacePreference) {
    Vec3 n = glm::dot(edgeN, d) < 0 ? -edgeN : edgeN;  // A towards B
    // The edge of A farthest along n, and of B farthest along -n.
    Vec3 ca = A.center, cb = B.center;
    for (int k = 0; k < 3; ++k) {
      if (k != edgeI) ca += Axis(A, k) * (glm::dot(Axis(A, k), n) > 0 ? A.half[k] : -A.half[k]);
      if (k != edgeJ) cb += Axis(B, k) * (glm::dot(Axis(B, k), n) > 0 ? -B.half[k] : B.half[k]);
    }
    Vec3 a0 = ca - Axis(A, edgeI) * A.half[edgeI], a1 = ca + Axis(A, edgeI) * A.half[edgeI];
    Vec3 b0 = cb - Axis(B, edgeJ) * B.half[edgeJ], b1 = cb + Axis(B, edgeJ) * B.half[edgeJ];
    float s = 0, t = 0;
    ClosestSegmentPoints(a0, a1, b0, b1, s, t);
    Vec3 pa = a0 + (a1 - a0) * s, pb = b0 + (b1 - b0) * t;
    float sep = glm::dot(pb - pa, n);
    m.normal = n;
    if (sep <= margin) AddPoint(m, (pa + pb) * 0.5f, sep, 0x10000u + uint32_t(edgeI * 3 + edgeJ));
    return m;
  }
  if (faceA >= faceB - kFacePreference) return FaceContact(A, B, faceAAxis, margin, true);
  return FaceContact(B, A, faceBAxis, margin, false);
}

}  // namespace

float Manifold::minSeparation() const {
  float s = INFINITY;
  for (int i = 0; i < count; ++i) s = std::min(s, points[i].separation);
  return s;
}

Manifold Collide(const WorldShape& a, const WorldShape& b, float margin) {
  using K = WorldShape::Kind;
  if (a.kind == K::Round && b.kind == K::Round) return CollideRounds(a, b, margin);
  if (a.kind == K::Round && b.kind == K::Box) return CollideRoundBox(a, b, margin);
  if (a.kind == K::Box && b.kind == K::Round) return Flip(CollideRoundBox(b, a, margin));
  return CollideBoxes(a, b, margin);
}

void FlattenOntoBoxFace(Manifold& m, const WorldShape& a, const WorldShape& b, int face) {
  if (m.boxEdgeSide < 0 || m.count == 0 || face < 0 || face >= m.boxFaceCount) return;
  const WorldShape& box = m.boxEdgeSide == 0 ? a : b;
  const WorldShape& round = m.boxEdgeSide == 0 ? b : a;
  if (box.kind != WorldShape::Kind::Box || round.kind != WorldShape::Kind::Round) return;
  int axis = m.boxFaceAxis[face];
  float sgn = m.boxFaceSign[face];
  Vec3 faceN = box.axes[axis] * sgn;  // out of the box
  float faceOffset = glm::dot(faceN, box.center) + box.half[axis];
  // The segment's end nearest the face plane decides the gap.
  float da = glm::dot(faceN, round.a), db = glm::dot(faceN, round.b);
  Vec3 q = da <= db ? round.a : round.b;
  float sep = std::min(da, db) - faceOffset - round.radius;
  Vec3 surface = q - faceN * round.radius;
  m.normal = m.boxEdgeSide == 0 ? faceN : -faceN;
  m.count = 1;
  m.points[0] = {surface - faceN * (sep * 0.5f), sep, uint32_t(axis * 2 + (sgn > 0)) * 4};
  m.boxEdgeSide = -1;
  m.boxFaceCount = 0;
}

}  // namespace engine::physics_detail
