/*
 * Checks contact shadows and ropes by rendering a frame and comparing pixels, together with the
 * shadowsDrawn and ropesDrawn counters. Each of the two fixtures builds its whole scene in SetUp()
 * and keeps pointers to the parts the tests change. The shadow tests then move the character, its
 * mask or its colliders and measure the floor again with Darkening(). The rope tests switch the
 * rope or its renderer on and off and look for the tube at the particle positions.
 */
#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/rope/rope.h"

namespace engine {
namespace {

using testing::At;
using testing::Difference;
using testing::GlTest;

// A grey floor with a collider, seen from above and in front, and a
// "character": an object with its own capsule collider and a shadow.
struct ShadowTest : GlTest {
  void SetUp() override {
    GlTest::SetUp();
    // A fatal failure in the base SetUp() returns from that function only, so without this check
    // the code below would go on with a fixture that is not ready.
    if (HasFatalFailure()) return;
    camera = &AddCamera({0, 6, -6}, {0, 0, 0});
    AddLight();
    // The box is 1 high and centred at -0.5, so its top, the ground for the shadow, is at y = 0.
    GameObject& floor =
        AddMesh(PrimitiveMesh::Box, {0, -0.5f, 0}, Color{0.8f, 0.8f, 0.8f, 1}, {20, 1, 20})
            .gameObject();
    floor.AddComponent<BoxCollider>();
    // Layer 3 is what the mask test selects with 1 << 3.
    floor.GetComponent<BoxCollider>()->SetLayer(3);
    character = &scene.CreateObject("Character");
    CapsuleCollider& body = character->AddComponent<CapsuleCollider>();
    body.SetCenter({0, 1, 0});
    shadow = &character->AddComponent<ContactShadow>();
    shadow->radius = 1;
    shadow->opacity = 0.6f;
    shadow->maxDistance = 8;
  }
  // How much darker the floor is under the character than beside it.
  int Darkening() {
    // The second point is 1.8 away, outside the shadow's radius of 1, so it shows the bare floor.
    // The character has no mesh and hides neither point. Each call renders a new frame, which also
    // refreshes the stats.
    Image image = Frame();
    return Difference(At(image, ScreenOf(*camera, {0, 0, 0})),
                      At(image, ScreenOf(*camera, {0, 0, 1.8f})));
  }

  Camera* camera = nullptr;
  GameObject* character = nullptr;
  ContactShadow* shadow = nullptr;
};

TEST_F(ShadowTest, DarkensTheGroundBelowAndFadesWithHeight) {
  const int standing = Darkening();
  EXPECT_EQ(renderer->stats().shadowsDrawn, 1);
  EXPECT_GT(standing, 60);

  // Heights 0, 3 and 9 are taken against a maxDistance of 8: full shadow, a weaker one, and none.
  character->transform().SetPosition({0, 3, 0});
  const int jumping = Darkening();
  EXPECT_GT(jumping, 5);
  EXPECT_LT(jumping, standing / 2);

  character->transform().SetPosition({0, 9, 0});
  EXPECT_LE(Darkening(), 2);
  EXPECT_EQ(renderer->stats().shadowsDrawn, 0) << "beyond maxDistance";
}

TEST_F(ShadowTest, OnlyTheLayersInTheMaskCastIt) {
  // Every layer except the floor's, so there is no ground the shadow may fall on.
  shadow->layerMask = ~(1 << 3);
  EXPECT_LE(Darkening(), 2);
  shadow->layerMask = 1 << 3;
  EXPECT_GT(Darkening(), 60);
  shadow->SetEnabled(false);
  EXPECT_LE(Darkening(), 2);
}

TEST_F(ShadowTest, IsNotCastOnTheCharactersOwnColliders) {
  // A child collider below the feet (a held chest, a limb) is the
  // character's own: with the floor gone there is nothing to fall on.
  GameObject& limb = scene.CreateObject("Limb", &character->transform());
  // The limb ends up at y = 2 - 1 = 1, between the feet and the floor, exactly where a downward
  // search would meet it first.
  limb.transform().SetLocalPosition({0, -1, 0});
  limb.AddComponent<SphereCollider>().SetRadius(0.3f);
  character->transform().SetPosition({0, 2, 0});
  BoxCollider* floor = nullptr;
  // The floor has the scene's only BoxCollider, so any match is the floor.
  scene.ForEachObject([&](GameObject& o) {
    if (auto* box = o.GetComponent<BoxCollider>()) floor = box;
  });
  ASSERT_NE(floor, nullptr);
  floor->SetEnabled(false);
  Frame();
  EXPECT_EQ(renderer->stats().shadowsDrawn, 0);
  floor->SetEnabled(true);
  // With the floor back, the shadow must pass the limb and land on the ground 2 below the feet.
  EXPECT_GT(Darkening(), 20);
  EXPECT_EQ(renderer->stats().shadowsDrawn, 1);
}

struct RopeTest : GlTest {
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    camera = &AddCamera({0, 0, -6}, {0, 0, 0});
    AddLight();
    GameObject& solverObject = scene.CreateObject("Solver");
    solverObject.AddComponent<RopeSolver>();
    ropeObject = &scene.CreateObject("Rope", &solverObject.transform());
    ropeObject->transform().SetPosition({-1.5f, 0, 0});
    // The yaw turns the object's forward to +x, so a rope of length 3 starting at x = -1.5 is
    // centred in the view.
    ropeObject->transform().SetEulerAngles({0, 90, 0});  // lies along +x
    RopeSettings settings;
    settings.length = 3;
    settings.particleCount = 12;
    rope = &ropeObject->AddComponent<Rope>(settings);
    look = &ropeObject->AddComponent<RopeRenderer>();
    look->radius = 0.15f;
  }
  Camera* camera = nullptr;
  GameObject* ropeObject = nullptr;
  Rope* rope = nullptr;
  RopeRenderer* look = nullptr;
};

TEST_F(RopeTest, DrawsATubeThroughTheParticlesInItsOwnColour) {
  ASSERT_EQ(rope->positions().size(), 12u);
  Image image = Frame();
  EXPECT_EQ(renderer->stats().ropesDrawn, 1);
  for (Vec3 p : {rope->positions()[1], rope->positions()[6], rope->positions()[10]}) {
    Rgba8 pixel = At(image, ScreenOf(*camera, p));
    EXPECT_GT(pixel.r, 2 * pixel.g) << "the rope's pink";
    EXPECT_GT(pixel.b, pixel.g);
  }
  // Just above the tube is sky.
  Rgba8 above = At(image, ScreenOf(*camera, rope->positions()[6] + Vec3(0, 0.4f, 0)));
  EXPECT_GT(above.b, above.r);
}

TEST_F(RopeTest, NothingShowsWithoutALiveRope) {
  rope->SetEnabled(false);
  Frame();
  EXPECT_EQ(renderer->stats().ropesDrawn, 0);
  GameObject& lonely = scene.CreateObject("No rope here");
  lonely.AddComponent<RopeRenderer>();
  Frame();
  EXPECT_EQ(renderer->stats().ropesDrawn, 0);
  // The rope is live again here, so only the disabled RopeRenderer can account for the zero below.
  rope->SetEnabled(true);
  look->SetEnabled(false);
  Frame();
  EXPECT_EQ(renderer->stats().ropesDrawn, 0);
}

}  // namespace
}  // namespace engine
