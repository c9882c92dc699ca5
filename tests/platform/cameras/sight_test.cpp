// Sight lines through solid pieces, the fade of what stands in them, and
// blends that swing round the target instead of through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cameras/cameras.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace engine {
namespace {

constexpr float kSightFrame = 1.0f / 60;

/// A box of `size` at `at`, drawn by a renderer on a child (as course pieces are).
BoxCollider& AddPiece(Scene& scene, const std::string& name, Vec3 at, Vec3 size,
                      bool drawn = true) {
  GameObject& piece = scene.CreateObject(name);
  piece.transform().SetPosition(at);
  BoxCollider& box = piece.AddComponent<BoxCollider>();
  box.SetSize(size);
  if (drawn) {
    GameObject& mesh = scene.CreateObject("Mesh");
    mesh.transform().SetParent(&piece.transform(), false);
    mesh.AddComponent<MeshRenderer>();
  }
  return box;
}

// Works only on pieces added with `drawn` set: AddPiece hangs the mesh object as the piece's first
// child, and an undrawn piece has no child to look up.
MeshRenderer& RendererOf(Collider& c) {
  return *c.transform().children().at(0)->gameObject().GetComponent<MeshRenderer>();
}

TEST(SightLines, SolidDrawnPiecesBetweenEyeAndTargetHideIt) {
  // `hides` comes last and has no default, so a row must spell out the four flags before it. The
  // flags are, in order, drawn, trigger, faded and onTarget.
  struct Case {
    const char* what;
    Vec3 at, size;
    bool drawn = true, trigger = false, faded = false, onTarget = false;
    bool hides;
  };
  // The eye at z 0 looks along +z at a target at z 10.
  const Case cases[] = {
      {"a wall between", {0, 0, 5}, {4, 4, 1}, true, false, false, false, true},
      {"a wall beside the line", {5, 0, 5}, {4, 4, 1}, true, false, false, false, false},
      {"a wall beyond the target", {0, 0, 14}, {4, 4, 1}, true, false, false, false, false},
      {"a wall that holds the eye", {0, 0, 0}, {2, 2, 2}, true, false, false, false, true},
      {"a trigger volume", {0, 0, 5}, {4, 4, 1}, true, true, false, false, false},
      {"a collider that draws nothing", {0, 0, 5}, {4, 4, 1}, false, false, false, false, false},
      {"a wall faded out", {0, 0, 5}, {4, 4, 1}, true, false, true, false, false},
      {"the target's own body", {0, 0, 10}, {1, 3, 1}, true, false, false, true, false},
  };
  // Each row gets a scene of its own, so no piece is left over from the row before. The line runs
  // along x 0 from z 0 to z 10: the wall beside it covers x 3 to 7, the one beyond covers z 13.5
  // to 14.5, and the one holding the eye covers z -1 to 1, so the line starts inside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.log().SetEchoToStderr(false);
    PhysicsWorld& world = scene.Module<PhysicsWorld>();
    Transform& target = scene.CreateObject("Runner").transform();
    target.SetPosition({0, 0, 10});
    BoxCollider& piece = AddPiece(scene, "Piece", c.at, c.size, c.drawn);
    piece.SetTrigger(c.trigger);
    // The row expects no hiding, so the default opaqueAlpha has to lie above 0.2 for this to hold.
    if (c.faded) RendererOf(piece).baseColor.a = 0.2f;
    // Hanging the piece under the target is what makes it the target's own body: `sight.ignore`
    // names only the target's transform, so the search has to leave out its children too.
    if (c.onTarget) piece.transform().SetParent(&target, true);
    SightSettings sight;
    sight.ignore = &target;
    std::vector<Collider*> found;
    EXPECT_EQ(FindSightBlockers(world, Vec3(0), target.position(), sight, found), c.hides);
    EXPECT_EQ(found.size(), c.hides ? 1u : 0u);
  }
}

TEST(SightLines, EveryPieceAlongTheLineIsFoundInOrderAndFadedOnesCountWhenAskedTo) {
  Scene scene;
  PhysicsWorld& world = scene.Module<PhysicsWorld>();
  // The farther piece is created first on purpose. Expecting near before far below then proves
  // that the result is ordered along the line, not by creation.
  BoxCollider& far = AddPiece(scene, "Far", {0, 0, 8}, {4, 4, 1});
  BoxCollider& near = AddPiece(scene, "Near", {0, 0, 3}, {4, 4, 1});
  RendererOf(far).baseColor.a = 0.1f;
  std::vector<Collider*> found;
  ASSERT_TRUE(FindSightBlockers(world, Vec3(0), {0, 0, 10}, SightSettings(), found));
  EXPECT_EQ(found, std::vector<Collider*>{&near});
  SightSettings solid;
  solid.opaqueAlpha = 0;  // what the fade asks: drawn or faded, a solid piece is in the way
  // `found` still holds the near piece from the first call. The exact comparison after this fails
  // if the search appends to the list instead of starting it afresh.
  ASSERT_TRUE(FindSightBlockers(world, Vec3(0), {0, 0, 10}, solid, found));
  EXPECT_EQ(found, (std::vector<Collider*>{&near, &far}));
}

// A scene with one shot that the camera follows rigidly. The runner at (0, 0, 20) plus the offset
// (0, 2, -12) puts the eye at (0, 2, 8), looking level along y 2 at a point 2 above the runner's
// feet. The tests place their pieces by these numbers.
struct FadeTest : ::testing::Test {
  FadeTest() {
    scene.log().SetEchoToStderr(false);
    scene.Module<PhysicsWorld>();
    GameObject& eye = scene.CreateObject("Main Camera");
    eye.SetTag(std::string(Camera::kMainCameraTag));
    eye.AddComponent<Camera>();
    brain = &eye.AddComponent<CameraBrain>();
    // With a cut there is no blend to wait for, so the eye does not travel through other places
    // while a test counts frames.
    brain->defaultBlendStyle = BlendStyle::Cut;
    fade = &eye.AddComponent<OccluderFade>();
    fade->fadedAlpha = 0.2f;
    // At 60 frames a second this is 3 frames out and, with the 0.3 s below, 18 frames back in. The
    // tick counts in the tests are chosen around these two lengths.
    fade->fadeOutTime = 0.05f;
    fade->fadeInTime = 0.3f;
    runner = &scene.CreateObject("Runner").transform();
    runner->SetPosition({0, 0, 20});
    VirtualCamera& shot = scene.CreateObject("Shot").AddComponent<VirtualCamera>();
    shot.follow = runner;
    shot.lookAt = runner;
    shot.followOffset = {0, 2, -12};
    shot.lookAtOffset = {0, 2, 0};
    // Without damping the camera stands exactly at its offset, so distances from the lens can be
    // worked out by hand.
    shot.positionDamping = Vec3(0);
    shot.rotationDamping = 0;
  }
  void Tick(int frames) {
    for (int i = 0; i < frames; ++i) scene.Tick(kSightFrame);
  }
  Scene scene;
  // These three point at objects living in `scene`, so they are good only as long as it is.
  CameraBrain* brain = nullptr;
  OccluderFade* fade = nullptr;
  Transform* runner = nullptr;
};

TEST_F(FadeTest, APieceInFrontOfTheRunnerFadesAndComesBackOnceOutOfTheWay) {
  // The beam spans y 0.5 to 3.5 at z 14 and so crosses the line at y 2; the other piece starts at
  // x 11, well clear of it.
  BoxCollider& beam = AddPiece(scene, "Beam", {0, 2, 14}, {6, 3, 1});
  MeshRenderer& drawn = RendererOf(beam);
  drawn.baseColor.a = 0.9f;  // its own alpha is what comes back
  BoxCollider& aside = AddPiece(scene, "Aside", {12, 2, 14}, {2, 2, 1});
  Tick(1);
  EXPECT_LT(drawn.baseColor.a, 0.9f);
  Tick(3);  // the fade out is quick: gone within a few frames
  // fadedAlpha scales the piece's own alpha instead of replacing it: 0.9 * 0.2 = 0.18.
  EXPECT_NEAR(drawn.baseColor.a, 0.9f * 0.2f, 1e-4f);
  EXPECT_EQ(RendererOf(aside).baseColor.a, 1.0f);

  beam.transform().SetPosition({0, 30, 14});
  // Two frames are too few for the 18 of the fade in, so the alpha must be caught on its way up,
  // between 0.18 and 0.9.
  Tick(2);  // the physics queries see the move after a step
  EXPECT_GT(drawn.baseColor.a, 0.9f * 0.2f);
  EXPECT_LT(drawn.baseColor.a, 0.9f);
  Tick(30);
  // Compared exactly: the stored alpha has to be put back, not merely approached by the fade.
  EXPECT_EQ(drawn.baseColor.a, 0.9f);
}

TEST_F(FadeTest, SwitchingTheFadeOffGivesEveryPieceItsAlphaBack) {
  BoxCollider& beam = AddPiece(scene, "Beam", {0, 2, 14}, {6, 3, 1});
  Tick(5);
  // Without this the last check would also pass for a beam that had never faded.
  ASSERT_LT(RendererOf(beam).baseColor.a, 0.5f);
  fade->SetEnabled(false);
  // No frame is ticked in between, so SetEnabled itself must restore the alpha at once, without
  // the 0.3 s fade in.
  EXPECT_EQ(RendererOf(beam).baseColor.a, 1.0f);
}

TEST_F(FadeTest, WithANearDistancePiecesByTheLensGoButNotTheGroundTheRunnerIsOn) {
  // The camera stands at (0, 2, 8), 12 behind the runner and 2 up.
  fade->nearDistance = 3;
  // Distances count to the nearest face. The post's is at x 2.2, within 3 of the lens; the far
  // post's is at x 5.7, outside. The ground's top at y 0 is only 2 below the lens, so distance
  // alone would fade it too.
  BoxCollider& post = AddPiece(scene, "Post", {2.5f, 2, 8}, {0.6f, 6, 0.6f});
  BoxCollider& ground = AddPiece(scene, "Ground", {0, -0.5f, 14}, {10, 1, 30});
  BoxCollider& far = AddPiece(scene, "FarPost", {6, 2, 8}, {0.6f, 6, 0.6f});
  Tick(5);
  EXPECT_NEAR(RendererOf(post).baseColor.a, 0.2f, 1e-4f) << "by the lens";
  EXPECT_EQ(RendererOf(ground).baseColor.a, 1.0f) << "the ground stays";
  EXPECT_EQ(RendererOf(far).baseColor.a, 1.0f) << "farther than the near distance";

  // A beam faded in the sight line stays faded while it is by the lens.
  BoxCollider& beam = AddPiece(scene, "Beam", {0, 2, 14}, {6, 3, 1});
  Tick(5);
  ASSERT_NEAR(RendererOf(beam).baseColor.a, 0.2f, 1e-4f);
  beam.transform().SetPosition(
      {0, -1.2f, 9});  // under the lens, out of the sight lines, below the feet
  // Half a second is longer than the fade in, so a beam that had been let go would be back at full
  // alpha by now. Its nearest point is about 1.8 from the lens; at z 2, below, it is about 5.8
  // away and is released.
  Tick(30);
  EXPECT_NEAR(RendererOf(beam).baseColor.a, 0.2f, 1e-4f);
  beam.transform().SetPosition({0, -1.2f, 2});
  Tick(30);
  EXPECT_EQ(RendererOf(beam).baseColor.a, 1.0f);
}

TEST_F(FadeTest, ACameraWhoseShotIsInsideASolidComesInFrontOfIt) {
  // The shot stands at (0, 2, 8), inside a block; the runner is at z 20.
  BoxCollider& block = AddPiece(scene, "Block", {0, 2, 8}, {6, 6, 4});
  AddPiece(scene, "Ground", {0, -0.5f, 14}, {10, 1, 30});
  Tick(2);
  const Vec3 eye = brain->transform().position();
  EXPECT_NEAR(eye.z, 8, 1e-3f) << "without a clearance it stands where the shot is";
  brain->solidClearance = 0.3f;
  Tick(2);
  const Vec3 kept = brain->transform().position();
  // A point inside a solid is its own closest point, so a different answer means that the eye has
  // left the block.
  EXPECT_FALSE(block.ClosestPoint(kept) == kept) << "out of the block";
  EXPECT_GT(kept.z, 10.0f + 0.25f) << "just in front of its near face, towards the runner";
  EXPECT_LT(kept.z, 10.5f);
  EXPECT_GT(kept.y, 0.0f) << "above the ground";
}

TEST(BlendAround, ShotsOnOppositeSidesHandOverRoundTheTargetAtTheClearance) {
  for (bool around : {false, true}) {
    SCOPED_TRACE(around ? "round the target" : "straight");
    Scene scene;
    GameObject& eye = scene.CreateObject("Main Camera");
    Camera& camera = eye.AddComponent<Camera>();
    CameraBrain& brain = eye.AddComponent<CameraBrain>();
    brain.defaultBlendStyle = BlendStyle::Linear;
    brain.defaultBlendTime = 1;
    brain.blendAroundTarget = around;
    // Both shots stand about 10.2 from the runner (10 along z, 2 up), so a clearance of 6 can be
    // kept from the first frame of the blend to the last.
    brain.blendClearance = 6;
    Transform& runner = scene.CreateObject("Runner").transform();
    auto addShot = [&](const char* name, int priority, Vec3 offset) -> VirtualCamera& {
      VirtualCamera& shot = scene.CreateObject(name).AddComponent<VirtualCamera>();
      shot.priority = priority;
      shot.follow = &runner;
      shot.lookAt = &runner;
      shot.followOffset = offset;
      shot.lookAtOffset = {0, 0, 0};
      shot.positionDamping = Vec3(0);
      shot.rotationDamping = 0;
      return shot;
    };
    addShot("Behind", 10, {0, 2, -10});
    // 1.5 s outlasts the 1 s blend time, so the camera is settled on the first shot before the
    // second one, with the higher priority, takes over.
    for (int i = 0; i < 90; ++i) scene.Tick(kSightFrame);
    addShot("In front", 20, {0, 2, 10});
    float nearest = 1e9f;
    // The blend lasts 60 frames; one more makes sure that it is over when the final position is
    // checked after the loop.
    for (int i = 0; i < 61; ++i) {
      // Moved before the tick, so the camera's position and the runner's belong to the same frame
      // when the distance is taken. The speed is 0.15 a frame, or 9 units a second.
      runner.SetPosition({0, 0, i * 0.15f});  // it runs on meanwhile
      scene.Tick(kSightFrame);
      nearest = std::min(nearest, glm::length(eye.transform().position() - runner.position()));
      const Vec3 at = camera.WorldToScreenPoint(runner.position(), 540, 960);
      // A positive z means in front of the camera; x and y are then checked against a 540 by 960
      // picture.
      ASSERT_TRUE(at.z > 0 && at.x >= 0 && at.x <= 540 && at.y >= 0 && at.y <= 960)
          << "frame " << i << ": the runner is out of the picture";
    }
    if (around) {
      EXPECT_GE(nearest, 6 - 1e-3f);
    } else {
      // Halfway, the offsets (0, 2, -10) and (0, 2, 10) average to (0, 2, 0), which is only 2
      // units from the runner.
      EXPECT_LT(nearest, 3.0f);  // the straight line passes right over the runner
    }
    EXPECT_NEAR(glm::length(eye.transform().position() - (runner.position() + Vec3(0, 2, 10))), 0,
                1e-3f);
  }
}

}  // namespace
}  // namespace engine
