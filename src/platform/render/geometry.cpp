// Primitive meshes and rope tubes.
//
// Round shapes are latitude/longitude grids: a sphere, and a capsule made
// of a sphere's two halves pulled apart (the two equator rings joined make
// its straight part). Winding is fixed in one last pass against the
// outward normals, so every builder may emit either order. The tube is a
// ring of vertices swept along a uniform Catmull-Rom curve with
// parallel-transported frames, so it does not twist where the rope bends.
#include "platform/render/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::geometry {

namespace {

constexpr int kRoundSegments = 24;  // vertices around a sphere, capsule or cylinder
constexpr int kRoundRings = 12;     // latitude bands from pole to pole (even)

void AddTriangle(Mesh& m, int a, int b, int c) {
  Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
  Vec3 face = glm::cross(pb - pa, pc - pa);
  if (glm::dot(face, face) < 1e-14f) return;  // pole slivers
  Vec3 n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
  if (glm::dot(face, n) < 0) std::swap(b, c);
  m.indices.push_back(static_cast<uint16_t>(a));
  m.indices.push_back(static_cast<uint16_t>(b));
  m.indices.push_back(static_cast<uint16_t>(c));
}

void AddQuad(Mesh& m, int a, int b, int c, int d) {
  AddTriangle(m, a, b, c);
  AddTriangle(m, a, c, d);
}

int AddVertex(Mesh& m, Vec3 p, Vec3 n) {
  m.vertices.push_back({p, n});
  return static_cast<int>(m.vertices.size()) - 1;
}

Mesh Box() {
  Mesh m;
  const Vec3 axes[3] = {axis::kRight, axis::kUp, axis::kForward};
  for (int a = 0; a < 3; ++a) {
    for (float sign : {1.0f, -1.0f}) {
      Vec3 n = axes[a] * sign;
      Vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
      int base = static_cast<int>(m.vertices.size());
      for (auto [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        AddVertex(m, 0.5f * (n + u * float(su) + v * float(sv)), n);
      }
      AddQuad(m, base, base + 1, base + 2, base + 3);
    }
  }
  m.boundingRadius = std::sqrt(3.0f) / 2;
  return m;
}

// Latitude/longitude grid; `halfGap` pulls the northern half up and the
// southern half down by that much (0 gives a sphere).
Mesh RoundGrid(float radius, float halfGap) {
  Mesh m;
  std::vector<std::pair<float, float>> rows;  // polar angle, y offset
  for (int i = 0; i <= kRoundRings / 2; ++i) rows.push_back({kPi * i / kRoundRings, halfGap});
  if (halfGap > 0) rows.push_back({kPi / 2, -halfGap});
  for (int i = kRoundRings / 2 + 1; i <= kRoundRings; ++i) {
    rows.push_back({kPi * i / kRoundRings, -halfGap});
  }
  const int stride = kRoundSegments + 1;
  for (auto [polar, offset] : rows) {
    for (int j = 0; j <= kRoundSegments; ++j) {
      float around = 2 * kPi * j / kRoundSegments;
      Vec3 n(std::sin(polar) * std::sin(around), std::cos(polar),
             std::sin(polar) * std::cos(around));
      AddVertex(m, n * radius + Vec3(0, offset, 0), n);
    }
  }
  for (size_t r = 0; r + 1 < rows.size(); ++r) {
    for (int j = 0; j < kRoundSegments; ++j) {
      int a = static_cast<int>(r) * stride + j;
      AddQuad(m, a, a + 1, a + stride + 1, a + stride);
    }
  }
  m.boundingRadius = radius + halfGap;
  return m;
}

Mesh Cylinder() {
  Mesh m;
  const float r = 0.5f, h = 1.0f;  // radius, half height
  for (int j = 0; j <= kRoundSegments; ++j) {
    float around = 2 * kPi * j / kRoundSegments;
    Vec3 n(std::sin(around), 0, std::cos(around));
    AddVertex(m, n * r + Vec3(0, h, 0), n);
    AddVertex(m, n * r - Vec3(0, h, 0), n);
  }
  for (int j = 0; j < kRoundSegments; ++j) AddQuad(m, 2 * j, 2 * j + 2, 2 * j + 3, 2 * j + 1);
  for (float sign : {1.0f, -1.0f}) {
    Vec3 n(0, sign, 0);
    int centre = AddVertex(m, n * h, n);
    int first = static_cast<int>(m.vertices.size());
    for (int j = 0; j <= kRoundSegments; ++j) {
      float around = 2 * kPi * j / kRoundSegments;
      AddVertex(m, Vec3(std::sin(around) * r, sign * h, std::cos(around) * r), n);
    }
    for (int j = 0; j < kRoundSegments; ++j) AddTriangle(m, centre, first + j, first + j + 1);
  }
  m.boundingRadius = std::sqrt(r * r + h * h);
  return m;
}

Mesh Plane() {
  Mesh m;
  for (auto [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {
    AddVertex(m, Vec3(x, 0, z), axis::kUp);
  }
  AddQuad(m, 0, 1, 2, 3);
  m.boundingRadius = std::sqrt(0.5f);
  return m;
}

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

// Any unit vector perpendicular to `t`.
Vec3 Perpendicular(Vec3 t) {
  Vec3 other = std::abs(t.y) < 0.9f ? axis::kUp : axis::kRight;
  return glm::normalize(glm::cross(t, other));
}

}  // namespace

Mesh BuildPrimitive(PrimitiveMesh kind) {
  switch (kind) {
    case PrimitiveMesh::Box:
      return Box();
    case PrimitiveMesh::Sphere:
      return RoundGrid(0.5f, 0);
    case PrimitiveMesh::Capsule:
      return RoundGrid(0.5f, 0.5f);
    case PrimitiveMesh::Cylinder:
      return Cylinder();
    case PrimitiveMesh::Plane:
      return Plane();
  }
  return Box();
}

bool AppendTube(std::span<const Vec3> points, const TubeSettings& settings,
                std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) {
  constexpr float kMinStep = 1e-3f;  // units; closer points are one point
  std::vector<Vec3> knots;
  knots.reserve(points.size());
  for (Vec3 p : points) {
    if (!IsFinite(p)) return false;
    if (knots.empty() || glm::length(p - knots.back()) > kMinStep) knots.push_back(p);
  }
  if (knots.size() < 2 || !(settings.radius > 0) || !std::isfinite(settings.radius)) return false;
  const int sides = std::clamp(settings.sides, 3, 64);
  const int pieces = std::clamp(settings.subdivisions, 1, 32);

  // The curve, sampled.
  std::vector<Vec3> path;
  const size_t n = knots.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    Vec3 p0 = knots[i > 0 ? i - 1 : 0], p1 = knots[i], p2 = knots[i + 1];
    Vec3 p3 = knots[i + 2 < n ? i + 2 : n - 1];
    for (int s = 0; s < pieces; ++s) path.push_back(CatmullRom(p0, p1, p2, p3, float(s) / pieces));
  }
  path.push_back(knots.back());

  const uint32_t first = static_cast<uint32_t>(vertices.size());
  Vec3 tangent = SafeNormalize(path[1] - path[0]);
  Vec3 normal = Perpendicular(tangent);
  for (size_t i = 0; i < path.size(); ++i) {
    Vec3 next = i + 1 < path.size() ? path[i + 1] - path[i] : path[i] - path[i - 1];
    Vec3 prev = i > 0 ? path[i] - path[i - 1] : next;
    Vec3 t = SafeNormalize(SafeNormalize(prev) + SafeNormalize(next));
    if (glm::dot(t, t) < 0.5f) t = tangent;  // a hairpin: keep the last direction
    // Parallel transport: remove the normal's share along the new tangent.
    normal = normal - t * glm::dot(normal, t);
    normal = glm::dot(normal, normal) > 1e-8f ? glm::normalize(normal) : Perpendicular(t);
    tangent = t;
    Vec3 binormal = glm::cross(t, normal);
    for (int s = 0; s < sides; ++s) {
      float a = 2 * kPi * s / sides;
      Vec3 dir = normal * std::cos(a) + binormal * std::sin(a);
      vertices.push_back({path[i] + dir * settings.radius, dir});
    }
  }
  const uint32_t rings = static_cast<uint32_t>(path.size());
  for (uint32_t r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      uint32_t a = first + r * sides + s, b = first + r * sides + (s + 1) % sides;
      uint32_t c = b + sides, d = a + sides;
      indices.insert(indices.end(), {a, b, c, a, c, d});
    }
  }
  // Flat caps at both ends.
  for (int end = 0; end < 2; ++end) {
    Vec3 centre = end == 0 ? path.front() : path.back();
    Vec3 out = end == 0 ? -SafeNormalize(path[1] - path[0])
                        : SafeNormalize(path[rings - 1] - path[rings - 2]);
    uint32_t ring = first + (end == 0 ? 0 : (rings - 1) * sides);
    uint32_t c = static_cast<uint32_t>(vertices.size());
    vertices.push_back({centre, out});
    uint32_t capFirst = static_cast<uint32_t>(vertices.size());
    for (int s = 0; s < sides; ++s) vertices.push_back({vertices[ring + s].position, out});
    for (int s = 0; s < sides; ++s) {
      indices.insert(indices.end(), {c, capFirst + s, capFirst + (s + 1) % sides});
    }
  }
  return true;
}

}  // namespace engine::geometry
