// The coil draws the rope in over a quarter of a second instead of snapping.
#include "character/rope/coil_glide.h"

#include "platform/rope/rope_fixture.h"

namespace {

using engine::Vec3;
using engine::rope_test::RopeWorld;

TEST(CoilGlide, ClosingTheCoilGlidesEachBodyFromItsParticleToItsSpot) {
  RopeWorld world;
  engine::RopeSettings settings;
  settings.particleCount = 24;
  settings.length = 6;
  engine::Rope& rope = world.MakeRope(settings, Vec3(0, 10, 0), engine::axis::kRight);
  world.Hold(rope, {0}, Vec3(0, 10, 0));
  engine::GameObject& holder = world.scene.CreateObject("ClosePositions", &rope.transform());
  engine::Rigidbody& body = world.LinkBody(rope, -1, false, "End");
  body.transform().SetParent(&holder.transform(), true);
  CoilGlide& glide = holder.AddComponent<CoilGlide>();
  glide.rope = &rope;
  glide.glideSeconds = 0.25f;
  world.Run(0.5f);  // the open rope hangs from the hand
  const Vec3 hanging = rope.positions().back();
  ASSERT_FALSE(glide.gliding());

  // The coil closes as the character does it: the holder under the hand,
  // the body kinematic and put straight onto its spot beside the hand.
  engine::Transform& hand = world.MakeNode("Hand", Vec3(0, 10, 0));
  const Vec3 spot(0.3f, 9.8f, 0);
  holder.transform().SetParent(&hand, true);
  body.SetKinematic(true);
  body.transform().SetPosition(spot);
  world.Step();
  EXPECT_TRUE(glide.gliding());
  EXPECT_LT(glm::length(body.transform().position() - hanging), 1.0f)
      << "the first step starts where the rope was, not on the spot";
  EXPECT_GT(glm::length(body.transform().position() - spot), 2.0f);
  world.Run(0.1f);
  const float halfway = glm::length(body.transform().position() - spot);
  EXPECT_GT(halfway, 0.05f);
  world.Run(0.2f);
  EXPECT_FALSE(glide.gliding());
  EXPECT_LT(glm::length(body.transform().position() - spot), 1e-4f);
  // It rides on its spot as the hand moves; kept upright, a turn of the
  // wrist does not swing it round (the hand has no carrying body here, so
  // the frame is the world's).
  hand.SetPosition(Vec3(5, 10, 0));
  world.Step();
  EXPECT_LT(glm::length(body.transform().position() - (spot + Vec3(5, 0, 0))), 1e-4f);
  const Vec3 riding = spot + Vec3(5, 0, 0);
  hand.SetRotation(engine::AngleAxis(90, engine::axis::kForward));
  world.Step();
  EXPECT_GT(glm::length(body.transform().position() - riding), 0.1f) << "it turns with the wrist";
  hand.SetRotation(engine::Identity());
  world.Step();
  glide.keepUpright = true;
  hand.SetRotation(engine::AngleAxis(90, engine::axis::kForward));
  world.Step();
  EXPECT_LT(glm::length(body.transform().position() - riding), 1e-4f)
      << "kept upright, it does not";
}

}  // namespace
