// What the drawn meshes of a scene do to the camera's sight, as the player
// sees it: a mesh hides what lies behind it when it is drawn opaque enough,
// whether or not it has a collider, and a closed mesh that holds the camera
// or reaches in front of the lens fills the picture with its inside.
//
// Meshes are the render module's primitives (render.h), tested exactly in
// their object's frame, so scale and mirroring are followed. A Plane has no
// inside. Nothing here draws or touches GL.
#pragma once

#include <string>

#include "platform/math/math.h"
#include "platform/render/render.h"

namespace drawn_sight {

/// The opacity a mesh is drawn with now (0 when it is not drawn).
float Opacity(const engine::MeshRenderer& mesh);

/// Whether the segment from `a` to `b` passes through the drawn mesh.
bool SegmentCrosses(const engine::MeshRenderer& mesh, engine::Vec3 a, engine::Vec3 b);

/// Whether the point lies inside the mesh's closed primitive.
bool Holds(const engine::MeshRenderer& mesh, engine::Vec3 point);

/// "Beam (SlideTunnel1)": the piece the mesh belongs to and the piece's
/// parent. A mesh object named "Mesh" is the drawing of its parent, which
/// then names the piece.
std::string PieceName(const engine::MeshRenderer& mesh);

}  // namespace drawn_sight
