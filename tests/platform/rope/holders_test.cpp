// Attachments and body links: what holds a rope's particles.
#include "rope_fixture.h"

namespace engine::rope_test {
namespace {

// Steps ropes that are tied to scene nodes or bodies and checks that each tied particle sits on
// its holder and falls once the holder lets go. Hanging() gives 20 particles over 4 units, and
// Hold or LinkBody ties some of them to a node in the test's RopeWorld. Holders are moved first
// and stepped second, because the new pose reaches the particles during the step, and the
// distances are read after it.
RopeSettings Hanging() {
  RopeSettings s;
  s.particleCount = 20;
  s.length = 4;
  return s;
}

TEST(ParticleAttachment, GroupFollowsAMovingTargetAndCanBeRetargeted) {
  RopeWorld world;
  Rope& rope = world.MakeRope(Hanging(), Vec3(0, 10, 0), -axis::kUp);
  // Negative indices count from the end, so -1 is particle 19 here. All three particles are drawn
  // to one point, although the rope was laid out 4 units long.
  Transform& hand = world.Hold(rope, {0, 1, -1}, Vec3(0, 10, 0));
  for (int i = 0; i < 30; ++i) {
    hand.Translate(Vec3(0.2f, 0, 0.1f));
    world.Step();
    for (int p : {0, 1, 19}) ASSERT_LT(glm::length(rope.positions()[p] - hand.position()), 1e-4f);
  }

  Transform& other = world.MakeNode("Other", Vec3(-5, 8, 0));
  auto* attachment = rope.gameObject().GetComponent<ParticleAttachment>();
  attachment->SetTarget(&other);
  world.Step();
  EXPECT_LT(glm::length(rope.positions()[0] - other.position()), 1e-4f);

  attachment->SetTarget(nullptr);
  world.Run(0.5f);
  // The fall is measured from 8, the height of the second target, not from the rope's start at 10.
  EXPECT_LT(rope.positions()[0].y, 8 - 0.5f) << "let go, it falls";
}

TEST(ParticleAttachment, TargetDestroyedOrAttachmentDisabledLetsGo) {
  for (bool destroyTarget : {true, false}) {
    SCOPED_TRACE(destroyTarget ? "target destroyed" : "attachment disabled");
    RopeWorld world;
    Rope& rope = world.MakeRope(Hanging(), Vec3(0, 10, 0), -axis::kUp);
    Transform& hand = world.Hold(rope, {0}, Vec3(0, 10, 0));
    world.Run(0.2f);
    if (destroyTarget) {
      world.scene.Destroy(hand.gameObject());
    } else {
      rope.gameObject().GetComponent<ParticleAttachment>()->SetEnabled(false);
    }
    world.Run(0.5f);
    EXPECT_LT(rope.positions()[0].y, 9.0f);
    EXPECT_EQ(world.log.Errors(), 0);
  }
}

TEST(ParticleAttachment, IndexOutsideTheRopeIsReportedOnceAndSkipped) {
  RopeWorld world;
  Rope& rope = world.MakeRope(Hanging(), Vec3(0, 10, 0), -axis::kUp);
  // Valid indices for 20 particles run from -20 to 19, so 20 and -21 each miss by one while 0 must
  // still hold.
  Transform& hand = world.Hold(rope, {0, 20, -21}, Vec3(0, 10, 0));
  world.Run(0.5f);
  // The count stays at 1 over 25 steps, so the message is not repeated on each step.
  EXPECT_EQ(world.log.Errors("names particle 20"), 1);
  EXPECT_LT(glm::length(rope.positions()[0] - hand.position()), 1e-4f);
}

TEST(RopeBodyLink, KinematicBodyLeadsItsParticleAndDynamicBodyFollowsIt) {
  RopeSolverSettings undamped;
  undamped.damping = 0;
  RopeWorld world(undamped);
  Rope& rope = world.MakeRope(Hanging(), Vec3(0, 10, 0), axis::kRight);
  world.Hold(rope, {0}, Vec3(0, 10, 0));
  Rigidbody& end = world.LinkBody(rope, -1, true, "End");

  // Led: a tween-like motion of the transform moves the rope's end.
  for (int i = 0; i < 10; ++i) {
    // At i = 0 this is (4, 10, 0), where the rope's end already lies, so leading starts without a
    // jump.
    end.transform().SetPosition(Vec3(4 - 0.3f * i, 10 + 0.2f * i, 0));
    world.Step();
    ASSERT_LT(glm::length(rope.positions()[19] - end.position()), 1e-4f);
  }
  // The velocity it was led with carries on once it is let go.
  Vec3 ledVelocity = rope.velocities()[19];
  // Moving -0.3 units per 0.02 s step gives -15 units/s.
  EXPECT_NEAR(ledVelocity.x, -0.3f / world.step(), 0.5f);

  // Following: the body goes where the particle goes, with its velocity.
  end.SetKinematic(false);
  world.Step();
  EXPECT_GT(glm::dot(rope.velocities()[19], ledVelocity), 0) << "no jolt at the switch";
  for (int i = 0; i < 40; ++i) {
    world.Step();
    // LinkBody turned the body's own gravity off, so from here its motion comes from the particle
    // alone.
    ASSERT_LT(glm::length(end.position() - rope.positions()[19]), 1e-5f);
    ASSERT_LT(glm::length(end.velocity() - rope.velocities()[19]), 1e-4f);
  }
  EXPECT_LT(end.position().y, 9.0f) << "the end fell with the rope";

  // Kinematic again: it holds the particle where it is put.
  end.SetKinematic(true);
  // This lies about 1.7 units from the held end, well within the rope's 4, so no link has to
  // stretch.
  end.transform().SetPosition(Vec3(1, 11, 1));
  world.Step();
  EXPECT_LT(glm::length(rope.positions()[19] - Vec3(1, 11, 1)), 1e-4f);
}

TEST(RopeBodyLink, LinkWithoutABodyLeadsWithItsOwnTransform) {
  RopeWorld world;
  Rope& rope = world.MakeRope(Hanging(), Vec3(0, 10, 0), axis::kRight);
  GameObject& handle = world.scene.CreateObject("Handle");
  handle.transform().SetPosition(Vec3(2, 12, 0));
  auto& link = handle.AddComponent<RopeBodyLink>();
  link.SetRope(&rope);
  link.SetParticle(5);
  // With no Rigidbody there is nothing to follow the particle, so the link leads.
  EXPECT_TRUE(link.leads());
  world.Step();
  EXPECT_LT(glm::length(rope.positions()[5] - Vec3(2, 12, 0)), 1e-4f);
}

}  // namespace
}  // namespace engine::rope_test
