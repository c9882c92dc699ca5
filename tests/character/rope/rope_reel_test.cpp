// The hand takes in the whip while it is pinned, so the rope that carries
// the figure hangs taut, at the game's normal clock and at its slow motion.
#include "character/rope/rope_reel.h"

#include "platform/rope/rope_fixture.h"

namespace {

using engine::Vec3;
using engine::rope_test::Clock;
using engine::rope_test::RopeWorld;

/// Rope length along the particles from `from` to `to` over their distance.
float Slack(const engine::Rope& rope, int from, int to) {
  const auto p = rope.positions();
  float along = 0;
  for (int i = from; i < to; ++i) along += glm::length(p[i + 1] - p[i]);
  return along / glm::length(p[to] - p[from]);
}

TEST(RopeReel, APinnedRopeIsTakenIntoTheHandUntilItHangsTautAndLetOutOnceFree) {
  for (const Clock& clock : {engine::rope_test::kNormalClock, engine::rope_test::kSlowClock}) {
    SCOPED_TRACE(clock.name);
    RopeWorld world({}, clock);
    engine::RopeSettings settings;
    settings.particleCount = 72;
    settings.length = 18;
    engine::Rope& rope = world.MakeRope(settings, Vec3(0, 10, 0), engine::axis::kRight);
    world.Hold(rope, {0, 1}, Vec3(0, 10, 0));
    auto* hold = rope.gameObject().GetComponent<engine::ParticleAttachment>();
    RopeReel& reel = rope.gameObject().AddComponent<RopeReel>();
    reel.rope = &rope;
    reel.attachment = hold;
    world.Run(0.5f);  // it hangs from the hand
    ASSERT_EQ(reel.held(), 2);

    // Particle 60 pinned 6 from the hand: 14.75 units of rope for 6 of distance.
    engine::BoxCollider& anchor = world.MakeBox("Anchor", Vec3(6, 10.5f, 0), Vec3(0.5f));
    auto batch = std::make_shared<engine::PinBatch>();
    batch->AddConstraint({.particle = 60,
                          .collider = anchor.handle(),
                          .offset = {0, -1, 0},
                          .breakThreshold = INFINITY});
    batch->SetActiveConstraintCount(1);
    rope.pinConstraints().AddBatch(batch);
    rope.SetPinConstraintsDirty();
    float largest = 0;
    world.Run(0.2f);  // a few steps to take it in
    world.Run(1.0f, [&] { largest = std::max(largest, Slack(rope, reel.held() - 1, 60)); });
    EXPECT_GT(reel.held(), 30);
    EXPECT_LT(largest, 1.1f);
    // Without the reel the same rope hangs in a loop under the hand and anchor.
    reel.SetEnabled(false);
    hold->SetParticleGroup({0, 1});
    world.Run(1.0f);
    EXPECT_GT(Slack(rope, 1, 60), 1.5f);
    reel.SetEnabled(true);

    batch->DeactivateAllConstraints();
    rope.SetPinConstraintsDirty();
    world.Run(1.0f);
    EXPECT_EQ(reel.held(), 2);
    EXPECT_EQ(hold->particleGroup(), (std::vector<int32_t>{0, 1}));
  }
}

TEST(RopeReel, AHandSwingingToAndFromThePinKeepsAShortSpanStraight) {
  // A span of about four units is sixteen links: a link too many is a kink
  // of six percent, and a hand closing fast leaves the step's rope behind.
  RopeWorld world({}, engine::rope_test::kNormalClock);
  engine::RopeSettings settings;
  settings.particleCount = 72;
  settings.length = 18;
  engine::Rope& rope = world.MakeRope(settings, Vec3(0, 10, 0), engine::axis::kRight);
  engine::Transform& hand = world.Hold(rope, {0, 1}, Vec3(0, 10, 0));
  auto* hold = rope.gameObject().GetComponent<engine::ParticleAttachment>();
  RopeReel& reel = rope.gameObject().AddComponent<RopeReel>();
  reel.rope = &rope;
  reel.attachment = hold;
  reel.taut = 0.97f;
  world.Run(0.5f);
  engine::BoxCollider& anchor = world.MakeBox("Anchor", Vec3(4, 10.5f, 0), Vec3(0.5f));
  auto batch = std::make_shared<engine::PinBatch>();
  batch->AddConstraint({.particle = 60,
                        .collider = anchor.handle(),
                        .offset = Vec3(0, -1, 0),
                        .breakThreshold = INFINITY});
  batch->SetActiveConstraintCount(1);
  rope.pinConstraints().AddBatch(batch);
  rope.SetPinConstraintsDirty();
  world.Run(0.5f);
  // The hand swings 1.5 units towards and away from the pin, 8 units/s at its fastest.
  float largest = 0, t = 0;
  world.Run(2.0f, [&] {
    t += world.step();
    hand.SetPosition(Vec3(-1.5f + 1.5f * std::cos(t * 5.3f), 10, 0));
    largest = std::max(largest, Slack(rope, reel.held() - 1, 60));
  });
  EXPECT_LT(largest, 1.03f);
}

}  // namespace
