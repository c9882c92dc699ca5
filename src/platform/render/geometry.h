// CPU geometry of the render module: the primitive meshes and the tube
// swept through a rope's points. No GL here, so tests can check shapes
// directly. Internal to the render module.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/render.h"

namespace engine::geometry {

struct Vertex {
  Vec3 position;
  Vec3 normal;
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;  // triangles, cross(b - a, c - a) pointing outward
  float boundingRadius = 0;       // around the local origin
};

/// The unit primitive of `kind` (sizes in render.h).
Mesh BuildPrimitive(PrimitiveMesh kind);

struct TubeSettings {
  float radius = 0.05f;  // units
  int sides = 8;         // vertices around the tube
  int subdivisions = 4;  // curve pieces between two consecutive points
};

/// Appends a closed tube following a Catmull-Rom curve through `points`
/// (passing through each of them) to `vertices` / `indices`. Points closer
/// than a millimetre to the previous one are skipped; fewer than two
/// distinct points, or a point that is not finite, add nothing. Returns
/// whether anything was added.
bool AppendTube(std::span<const Vec3> points, const TubeSettings& settings,
                std::vector<Vertex>& vertices, std::vector<uint32_t>& indices);

}  // namespace engine::geometry
