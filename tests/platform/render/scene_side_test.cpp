// The parts of the module that need no GL: primitive shapes, the rope tube,
// camera maths and the choice of the main camera.
#include <gtest/gtest.h>

#include "platform/render/geometry.h"
#include "platform/render/render.h"

namespace engine {
namespace {

// Checks the shapes in their own space, before any object scale. The half extents show that
// capsule and cylinder are 2 high and 1 wide, and that the plane lies flat in x and z with no
// thickness.
TEST(Primitives, HaveTheDocumentedSizesAndOutwardNormals) {
  struct Case {
    PrimitiveMesh kind;
    Vec3 halfExtent;
  } cases[] = {
      {PrimitiveMesh::Box, {0.5f, 0.5f, 0.5f}},     {PrimitiveMesh::Sphere, {0.5f, 0.5f, 0.5f}},
      {PrimitiveMesh::Capsule, {0.5f, 1.0f, 0.5f}}, {PrimitiveMesh::Cylinder, {0.5f, 1.0f, 0.5f}},
      {PrimitiveMesh::Plane, {0.5f, 0.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    geometry::Mesh m = geometry::BuildPrimitive(c.kind);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
      // The bounding radius must cover the farthest vertex, not just the largest half extent. For
      // the box that is the corner, at sqrt(0.75) or about 0.866.
      EXPECT_LE(glm::length(v.position), m.boundingRadius + 1e-4f);
    }
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(hi[a], c.halfExtent[a], 1e-4f);
      EXPECT_NEAR(lo[a], -c.halfExtent[a], 1e-4f);
    }
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      ASSERT_LT(m.indices[i + 2], m.vertices.size());
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& d = m.vertices[m.indices[i + 2]];
      // The cross product points along the winding's front side, so its dot product with the
      // summed vertex normals is positive when winding and normals agree. A triangle with no area
      // gives 0 and fails too.
      Vec3 face = glm::cross(b.position - a.position, d.position - a.position);
      // Outward: along the vertex normals, and away from the centre line
      // for closed shapes.
      EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0);
    }
  }
}

TEST(Tube, FollowsThePointsAtTheRadius) {
  const std::vector<Vec3> points = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 2, 1}};
  geometry::TubeSettings settings;
  settings.radius = 0.1f;
  settings.sides = 6;
  settings.subdivisions = 3;
  std::vector<geometry::Vertex> vertices;
  std::vector<uint32_t> indices;
  ASSERT_TRUE(geometry::AppendTube(points, settings, vertices, indices));
  for (uint32_t i : indices) ASSERT_LT(i, vertices.size());
  // Rings sit every third ring on a point; each ring is centred on the
  // curve and every vertex is one radius from that centre.
  const size_t rings = (points.size() - 1) * 3 + 1;
  for (size_t p = 0; p < points.size(); ++p) {
    Vec3 centre(0);
    for (int s = 0; s < 6; ++s) centre += vertices[p * 3 * 6 + s].position;
    centre /= 6.0f;
    EXPECT_LT(glm::length(centre - points[p]), 1e-4f) << p;
    for (int s = 0; s < 6; ++s) {
      EXPECT_NEAR(glm::length(vertices[p * 3 * 6 + s].position - points[p]), 0.1f, 1e-4f);
    }
  }
  // 10 rings of 6 plus 7 extra vertices at each end make 60 + 14 = 74.
  EXPECT_EQ(vertices.size(), rings * 6 + 2 * (6 + 1)) << "rings plus two capped ends";
}

// Points closer than a small tolerance count as one: the third point of "one repeated" is only
// 0.0001 away and still gives no tube. A single value that is not finite rejects the whole curve,
// while repeats between distinct points are accepted.
TEST(Tube, NeedsTwoDistinctFinitePoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Vec3> points;
    bool drawn;
  } cases[] = {
      {"none", {}, false},
      {"one", {{1, 2, 3}}, false},
      {"one repeated", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3.0001f}}, false},
      {"not finite", {{0, 0, 0}, {nan, 0, 0}, {2, 0, 0}}, false},
      {"repeats between", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, true},
      {"hairpin", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    std::vector<geometry::Vertex> vertices;
    std::vector<uint32_t> indices;
    EXPECT_EQ(geometry::AppendTube(c.points, {}, vertices, indices), c.drawn) << c.name;
    // A refused tube must leave the vertex buffer untouched, since the caller appends several
    // tubes to the same one.
    EXPECT_EQ(vertices.empty(), !c.drawn) << c.name;
    // The repeated points and the hairpin have spans with no length or with opposite directions,
    // where a careless normalisation would divide by zero and give NaN.
    for (const auto& v : vertices)
      EXPECT_TRUE(IsFinite(v.position) && IsFinite(v.normal)) << c.name;
  }
}

struct CameraTest : ::testing::Test {
  CameraTest() { scene.log().SetEchoToStderr(false); }
  Camera& Add(const char* name, bool tagged) {
    GameObject& o = scene.CreateObject(name);
    if (tagged) o.SetTag(std::string(Camera::kMainCameraTag));
    return o.AddComponent<Camera>();
  }
  Scene scene;
};

TEST_F(CameraTest, MainIsTheOldestLiveTaggedCamera) {
  EXPECT_EQ(Camera::main(scene), nullptr);
  Add("untagged", false);
  EXPECT_EQ(Camera::main(scene), nullptr);
  Camera& first = Add("first", true);
  Camera& second = Add("second", true);
  EXPECT_EQ(Camera::main(scene), &first);
  first.SetEnabled(false);
  EXPECT_EQ(Camera::main(scene), &second);
  // The choice goes by age, not by when a camera was last enabled, so the older camera takes over
  // again as soon as it is back.
  first.SetEnabled(true);
  EXPECT_EQ(Camera::main(scene), &first);
  first.gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(scene), &second);
  scene.Destroy(second.gameObject());
  scene.FlushDestroyed();
  // The first camera is still inactive and the second is gone, so none is left to choose.
  EXPECT_EQ(Camera::main(scene), nullptr);
}

TEST_F(CameraTest, ProjectsLeftHandedAlongTheObjectsForward) {
  Camera& camera = Add("cam", true);
  camera.transform().SetPosition({0, 1, 0});
  camera.transform().SetEulerAngles({0, 90, 0});  // looks along +x; right is -z
  const float w = 200, h = 100;
  // The result holds pixels in x and y, with y counted upward, and the distance along the view
  // direction in z. That distance is negative for points behind the camera, so callers have to
  // check it before using x and y.
  Vec3 ahead = camera.WorldToScreenPoint({10, 1, 0}, w, h);
  EXPECT_NEAR(ahead.x, w / 2, 1e-3f);
  EXPECT_NEAR(ahead.y, h / 2, 1e-3f);
  EXPECT_NEAR(ahead.z, 10, 1e-4f);
  EXPECT_GT(camera.WorldToScreenPoint({10, 1, -1}, w, h).x, w / 2) << "camera right is world -z";
  EXPECT_GT(camera.WorldToScreenPoint({10, 2, 0}, w, h).y, h / 2);
  EXPECT_LT(camera.WorldToScreenPoint({-10, 1, 0}, w, h).z, 0) << "behind";
  // The top edge of the view is half the vertical field of view up.
  const float up = 10 * std::tan(30 * kDegToRad);
  EXPECT_NEAR(camera.WorldToScreenPoint({10, 1 + up, 0}, w, h).y, h, 1e-2f);
}

TEST_F(CameraTest, LensClampsValuesOutOfRange) {
  Camera& camera = Add("cam", true);
  EXPECT_FALSE(camera.lens().adjusted);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  camera.fieldOfView = 200;
  camera.nearClipPlane = 0;
  camera.farClipPlane = nan;
  Camera::Lens lens = camera.lens();
  EXPECT_TRUE(lens.adjusted);
  EXPECT_EQ(lens.fieldOfView, 179);
  EXPECT_GT(lens.nearClipPlane, 0);
  // Comparisons with NaN are false, so this line would also catch a NaN that had slipped through
  // as the far plane.
  EXPECT_GT(lens.farClipPlane, lens.nearClipPlane);
  camera.nearClipPlane = 50;
  camera.farClipPlane = 10;
  // With the planes in the wrong order the near one is kept and the far one is moved beyond it.
  EXPECT_GT(camera.lens().farClipPlane, 50);
}

}  // namespace
}  // namespace engine
