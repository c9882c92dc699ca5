// Sight lines against drawn meshes as the picture shows them: each
// primitive's shape, followed through its object's scale and turn.
#include "app/drawn_sight.h"

#include <gtest/gtest.h>

#include "platform/scene/scene.h"

namespace {

using engine::PrimitiveMesh;
using engine::Vec3;

// The numbers sit close to each shape's edge. At scale 1 the offset (0.4, 0.4) is 0.57 from the
// axis and misses a sphere of radius 0.5, while (0.3, 0.3) is 0.42 away and hits. A box scaled by
// 2 along x reaches out to 1, so a line at 0.9 crosses it. At height 0.95 a capsule has already
// narrowed, so 0.45 to the side is outside.
TEST(DrawnSight, LinesMeetEachPrimitiveWhereItIsDrawn) {
  struct Case {
    const char* what;
    PrimitiveMesh mesh;
    Vec3 scale;
    Vec3 from, to;
    bool crosses;
  };
  // Each mesh stands at the origin; the lines run along z unless told.
  const Case cases[] = {
      {"through a box", PrimitiveMesh::Box, {1, 1, 1}, {0, 0, -5}, {0, 0, 5}, true},
      {"past a box", PrimitiveMesh::Box, {1, 1, 1}, {0.6f, 0, -5}, {0.6f, 0, 5}, false},
      {"past a box's stretched side",
       PrimitiveMesh::Box,
       {2, 1, 1},
       {0.9f, 0, -5},
       {0.9f, 0, 5},
       true},
      {"short of a box", PrimitiveMesh::Box, {1, 1, 1}, {0, 0, -5}, {0, 0, -1}, false},
      {"past a sphere's edge",
       PrimitiveMesh::Sphere,
       {1, 1, 1},
       {0.4f, 0.4f, -5},
       {0.4f, 0.4f, 5},
       false},
      {"through a sphere",
       PrimitiveMesh::Sphere,
       {1, 1, 1},
       {0.3f, 0.3f, -5},
       {0.3f, 0.3f, 5},
       true},
      {"through a cylinder near its top",
       PrimitiveMesh::Cylinder,
       {1, 1, 1},
       {0, 0.95f, -5},
       {0, 0.95f, 5},
       true},
      {"over a cylinder", PrimitiveMesh::Cylinder, {1, 1, 1}, {0, 1.05f, -5}, {0, 1.05f, 5}, false},
      {"into a capsule's cap",
       PrimitiveMesh::Capsule,
       {1, 1, 1},
       {0, 0.95f, -5},
       {0, 0.95f, 5},
       true},
      {"past a capsule's rounded corner",
       PrimitiveMesh::Capsule,
       {1, 1, 1},
       {0.45f, 0.95f, -5},
       {0.45f, 0.95f, 5},
       false},
      {"down through a plane", PrimitiveMesh::Plane, {1, 1, 1}, {0, 1, 0}, {0, -1, 0}, true},
      {"along a plane", PrimitiveMesh::Plane, {1, 1, 1}, {0, 0, -5}, {0, 0, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case, so the piece measured stands alone.
    engine::Scene scene;
    engine::GameObject& object = scene.CreateObject("Piece");
    object.transform().SetLocalScale(c.scale);
    auto& mesh = object.AddComponent<engine::MeshRenderer>();
    mesh.mesh = c.mesh;
    EXPECT_EQ(drawn_sight::SegmentCrosses(mesh, c.from, c.to), c.crosses);
    // Swapping the ends must not change the answer, whether the line hits or misses.
    EXPECT_EQ(drawn_sight::SegmentCrosses(mesh, c.to, c.from), c.crosses);
  }
}

TEST(DrawnSight, ATurnedPaneHoldsNothingAndABoxHoldsItsInside) {
  engine::Scene scene;
  engine::GameObject& pane = scene.CreateObject("Pane");
  pane.transform().SetPosition({0, 2, 5});
  // A plane lies flat until turned; 90 degrees about x stands it upright, across lines that run
  // along z.
  pane.transform().SetRotation(engine::Quat(glm::radians(Vec3(90, 0, 0))));
  pane.transform().SetLocalScale({4, 1, 4});
  auto& paneMesh = pane.AddComponent<engine::MeshRenderer>();
  paneMesh.mesh = PrimitiveMesh::Plane;
  // Scale 4 makes the pane reach 2 to either side, so x = 1.5 crosses it and x = 2.5 passes beside
  // it.
  EXPECT_TRUE(drawn_sight::SegmentCrosses(paneMesh, {1.5f, 2, 0}, {1.5f, 2, 10}));
  EXPECT_FALSE(drawn_sight::SegmentCrosses(paneMesh, {2.5f, 2, 0}, {2.5f, 2, 10}));
  // The point is the pane's own centre, yet a surface without thickness has no inside.
  EXPECT_FALSE(drawn_sight::Holds(paneMesh, {0, 2, 5}));

  engine::GameObject& box = scene.CreateObject("Box");
  box.transform().SetPosition({10, 0, 0});
  box.transform().SetLocalScale({2, 2, 2});
  // The mesh kind is left at its default, which the checks below need to be the box.
  auto& boxMesh = box.AddComponent<engine::MeshRenderer>();
  // Scale 2 gives a half side of 1 around x = 10: 10.9 is inside, 11.1 is not.
  EXPECT_TRUE(drawn_sight::Holds(boxMesh, {10.9f, 0.9f, -0.9f}));
  EXPECT_FALSE(drawn_sight::Holds(boxMesh, {11.1f, 0, 0}));

  boxMesh.baseColor.a = 0.4f;
  EXPECT_FLOAT_EQ(drawn_sight::Opacity(boxMesh), 0.4f);
  // The alpha is still 0.4 here, so the zero comes from the renderer being off.
  boxMesh.SetEnabled(false);
  EXPECT_FLOAT_EQ(drawn_sight::Opacity(boxMesh), 0.0f);
}

}  // namespace
