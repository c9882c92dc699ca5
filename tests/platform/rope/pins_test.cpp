// Pin batches: bookkeeping, and pins holding particles on moving colliders.
#include "rope_fixture.h"

namespace engine::rope_test {
namespace {

// Puts a single constraint in a batch of its own. A new constraint is inactive until the active
// count covers it, and the rope takes up a changed set only once it is marked dirty, so both calls
// are needed for the pin to act. The batch is returned so that a test can deactivate it or see
// whether it broke.
std::shared_ptr<PinBatch> PinOne(Rope& rope, int particle, const Collider& collider, Vec3 offset,
                                 float compliance = 0, float breakThreshold = INFINITY) {
  auto batch = std::make_shared<PinBatch>();
  batch->AddConstraint({.particle = particle,
                        .collider = collider.handle(),
                        .offset = offset,
                        .linearCompliance = compliance,
                        .breakThreshold = breakThreshold});
  batch->SetActiveConstraintCount(1);
  rope.pinConstraints().AddBatch(batch);
  rope.SetPinConstraintsDirty();
  return batch;
}

// A 6-unit rope hanging straight down from a hand at y = 10, with a post off to its side. The
// post's centre is 3 across and 4 below the hand, 5 units away, so the free end, particle 31, can
// reach it.
struct PinnedRope : ::testing::Test {
  PinnedRope() {
    RopeSettings settings;
    settings.particleCount = 32;
    settings.length = 6;
    rope = &world.MakeRope(settings, Vec3(0, 10, 0), -axis::kUp);
    world.Hold(*rope, {0}, Vec3(0, 10, 0));
    // Well away from the rope, so only the pin ties them.
    post = &world.MakeBox("Post", Vec3(3, 6, 0), Vec3(0.5f, 2, 0.5f));
  }
  Vec3 Particle(int i) const { return rope->positions()[i]; }
  /// Just outside the post's face towards the rope, in the post's frame.
  static constexpr Vec3 kFace{-0.3f, 0, 0};
  Vec3 Face() const { return post->transform().TransformPoint(kFace); }

  RopeWorld world;
  Rope* rope = nullptr;
  BoxCollider* post = nullptr;
};

TEST(PinBatchBookkeeping, ActiveCountIndicesDeactivateAndClear) {
  Scene scene;
  auto& a = scene.CreateObject("A").AddComponent<BoxCollider>();
  auto& b = scene.CreateObject("B").AddComponent<BoxCollider>();
  PinBatch batch;
  EXPECT_EQ(
      batch.AddConstraint(
          {.particle = 4, .collider = a.handle(), .offset = {1, 0, 0}, .breakThreshold = INFINITY}),
      0);
  EXPECT_EQ(
      batch.AddConstraint(
          {.particle = 9, .collider = b.handle(), .offset = {0, 1, 0}, .breakThreshold = INFINITY}),
      1);
  // New constraints wait until the active count covers them.
  EXPECT_EQ(batch.activeConstraintCount(), 0);
  // The count is clamped to the constraints present: 5 gives 2, and -1 gives 0.
  batch.SetActiveConstraintCount(5);
  EXPECT_EQ(batch.activeConstraintCount(), 2);
  batch.SetActiveConstraintCount(-1);
  EXPECT_EQ(batch.activeConstraintCount(), 0);
  batch.SetActiveConstraintCount(2);
  EXPECT_EQ(batch.constraint(1).collider, b.handle());
  EXPECT_EQ((std::vector<int32_t>(batch.particleIndices().begin(), batch.particleIndices().end())),
            (std::vector<int32_t>{4, 9}));

  batch.DeactivateConstraint(0);  // the other one takes its place
  EXPECT_EQ(batch.activeConstraintCount(), 1);
  EXPECT_EQ(batch.particleIndices()[0], 9);
  // Active constraints stay packed at the front: particle 4 moved to index 1, just past the active
  // count, and is still stored there.
  EXPECT_EQ(batch.constraint(1).particle, 4);

  batch.DeactivateAllConstraints();
  EXPECT_EQ(batch.activeConstraintCount(), 0);
  EXPECT_EQ(batch.particleIndices().size(), 2u) << "deactivated constraints keep their particles";

  batch.Clear();
  EXPECT_EQ(batch.constraintCount(), 0);
  EXPECT_TRUE(batch.particleIndices().empty());
}

TEST(PinBatchBookkeeping, SetEnumeratesAppendsAndRemoves) {
  PinConstraints set;
  auto first = std::make_shared<PinBatch>(), second = std::make_shared<PinBatch>();
  set.AddBatch(first);
  set.AddBatch(second);
  ASSERT_EQ(set.batchCount(), 2);
  EXPECT_EQ(set.batches()[0], first);
  EXPECT_TRUE(set.RemoveBatch(*first));
  // A second removal finds nothing and says so. The local pointer keeps the batch alive, so it can
  // still be passed here.
  EXPECT_FALSE(set.RemoveBatch(*first));
  EXPECT_EQ(set.batches()[0], second);
}

TEST_F(PinnedRope, PinHoldsItsParticleAtTheOffsetWhileTheColliderMovesAndTurns) {
  world.Run(0.5f);
  const Vec3 offset(-0.4f, 0.2f, 0.1f);
  PinOne(*rope, 31, *post, offset);

  double t = 0;
  auto move = [&] {
    // Moved and turned between steps, as frame code or a tween would, always
    // within the rope's reach.
    t += world.step();
    post->transform().SetPosition(
        Vec3(3 + 0.5f * std::sin(2 * t), 6 + 0.5f * std::cos(3 * t), 0.5f * std::sin(t)));
    post->transform().SetRotation(Euler(0, 40 * std::sin(float(t)), 0));
  };
  world.Run(3.0f, move);
  // Run calls move after each step, which leaves the post one move ahead of the particle. Here the
  // move comes first, so the particle is compared with the pose its step has just used.
  for (int i = 0; i < 50; ++i) {
    move();
    world.Step();
    ASSERT_LT(glm::length(Particle(31) - post->transform().TransformPoint(offset)), 1e-4f);
  }
  EXPECT_LT(MaxStretch(*rope), 0.05f);
}

// The offset is the centre of the post's bottom face. After 25 moves of 0.1 along z the target is
// about 6.3 units from the hand, more than the rope's 6, so the pin must hold against a taut rope.
TEST_F(PinnedRope, PinOnAKinematicBodyFollowsItsTransform) {
  post->gameObject().AddComponent<Rigidbody>().SetKinematic(true);
  world.Run(0.2f);
  PinOne(*rope, 31, *post, Vec3(0, -1, 0));
  for (int i = 0; i < 25; ++i) {
    post->transform().Translate(Vec3(0, 0, 0.1f));
    world.Step();
  }
  EXPECT_LT(glm::length(Particle(31) - post->transform().TransformPoint(Vec3(0, -1, 0))), 1e-4f);
}

TEST_F(PinnedRope, PinsActOnlyOnceMarkedChanged) {
  world.Run(0.5f);
  auto batch = std::make_shared<PinBatch>();
  batch->AddConstraint(
      {.particle = 31, .collider = post->handle(), .offset = kFace, .breakThreshold = INFINITY});
  batch->SetActiveConstraintCount(1);
  rope->pinConstraints().AddBatch(batch);
  world.Step();
  // The batch is in the set, but the end still hangs near (0, 4, 0), over 3 units from the face at
  // (2.7, 6, 0).
  EXPECT_GT(glm::length(Particle(31) - Face()), 1.0f);
  rope->SetPinConstraintsDirty();
  // With zero compliance a single step is enough to bring the particle onto its target.
  world.Step();
  EXPECT_LT(glm::length(Particle(31) - Face()), 1e-4f);
}

TEST_F(PinnedRope, ClearedOrDeactivatedBatchPinsNothing) {
  struct Case {
    const char* name;
    void (*drop)(PinBatch&);
    // How many particle indices the batch still lists afterwards: only Clear removes them, the
    // other ways just make the constraint inactive.
    size_t indicesLeft;
  };
  const Case cases[] = {
      {"clear", [](PinBatch& b) { b.DeactivateAllConstraints(), b.Clear(); }, 0},
      {"deactivate", [](PinBatch& b) { b.DeactivateAllConstraints(); }, 1},
      {"active count 0", [](PinBatch& b) { b.SetActiveConstraintCount(0); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.Run(0.3f);
    auto batch = PinOne(*rope, 31, *post, kFace);
    world.Run(0.3f);
    ASSERT_LT(glm::length(Particle(31) - Face()), 1e-4f);

    c.drop(*batch);
    rope->SetPinConstraintsDirty();
    world.Run(1.0f);
    // Free again: it swings away from where it was held.
    EXPECT_GT(glm::length(Particle(31) - Face()), 0.3f);
    EXPECT_EQ(batch->particleIndices().size(), c.indicesLeft);
    EXPECT_EQ(rope->pinConstraints().batchCount(), 1) << "the emptied batch stays in the set";
    // All cases share one rope, so the batch is taken out here; otherwise the next case would
    // count two batches.
    rope->pinConstraints().RemoveBatch(*batch);
    rope->SetPinConstraintsDirty();
  }
}

TEST_F(PinnedRope, PinOnAColliderThatWentIsDroppedQuietly) {
  world.Run(0.3f);
  PinOne(*rope, 31, *post, kFace);
  world.Run(0.3f);
  // Taken before the post is destroyed, because Face() reads the post's transform.
  const Vec3 pinnedAt = Face();
  world.scene.Destroy(post->gameObject());
  world.Run(1.0f);
  ASSERT_TRUE(AllFinite(*rope));
  EXPECT_GT(glm::length(Particle(31) - pinnedAt), 0.5f) << "it fell free";
  EXPECT_EQ(world.log.Errors(), 0);
}

TEST_F(PinnedRope, SoftPinPullsTowardsItsTargetWithoutSnapping) {
  world.Run(0.5f);
  PinOne(*rope, 31, *post, kFace, /*compliance*/ 0.05f);
  world.Step();
  EXPECT_GT(glm::length(Particle(31) - Face()), 0.1f) << "a soft pin does not teleport";
  world.Run(3.0f);
  // The wide tolerance leaves room for the gap that the rope's pull keeps open against a compliant
  // pin.
  EXPECT_LT(glm::length(Particle(31) - Face()), 0.5f);
}

TEST_F(PinnedRope, PinPulledHarderThanItsThresholdBreaks) {
  // Pinned where they hang, the two lowest particles carry nothing while
  // the hand holds the rope. Let go, the rope (1 kg, 9.81 N) hangs from the
  // strong pin; without it, from the weak 2 N one, which breaks.
  world.Run(1.0f);
  // The offset is the particle's present place in the post's frame, so the pin starts with no
  // error to correct and thus no load of its own.
  auto pinHere = [&](int particle, float threshold) {
    return PinOne(*rope, particle, *post,
                  post->transform().InverseTransformPoint(Particle(particle)), 0, threshold);
  };
  auto weak = pinHere(31, 2);
  // Particle 30 is next to the end, so once the hand lets go the rest of the rope pulls on this
  // pin, and only the last link is left to the weak one.
  auto strong = pinHere(30, 1e5f);
  world.Run(0.3f);
  EXPECT_EQ(weak->activeConstraintCount(), 1) << "holds while the hand carries the rope";
  // Hold attached particle 0 through this component; without a target it no longer carries the
  // rope.
  rope->gameObject().GetComponent<ParticleAttachment>()->SetTarget(nullptr);
  world.Run(1.0f);
  EXPECT_EQ(strong->activeConstraintCount(), 1);
  EXPECT_EQ(weak->activeConstraintCount(), 1) << "the strong pin takes the load";

  strong->DeactivateAllConstraints();
  rope->SetPinConstraintsDirty();
  world.Run(0.3f);
  // A break shows as the active count falling to 0, the same state a deactivated constraint is
  // left in, so the batch still lists its particle.
  EXPECT_EQ(weak->activeConstraintCount(), 0);
  EXPECT_EQ(weak->particleIndices().size(), 1u) << "broken, not removed";
  const float pinnedAt = Particle(31).y;
  world.Run(0.5f);
  EXPECT_LT(Particle(31).y, pinnedAt - 0.5f) << "the rope fell";
}

// Particles run from 0 to 31, so 32 is the first index past the end. The run takes 10 steps yet
// logs one error, so the report is not repeated each step, and the valid pin in the other batch
// still works.
TEST_F(PinnedRope, PinNamingAParticleOutsideTheRopeIsReportedAndSkipped) {
  PinOne(*rope, 32, *post, Vec3(0));
  PinOne(*rope, 31, *post, kFace);
  world.Run(0.2f);
  EXPECT_EQ(world.log.Errors("particle 32"), 1);
  EXPECT_LT(glm::length(Particle(31) - Face()), 1e-4f);
}

}  // namespace
}  // namespace engine::rope_test
