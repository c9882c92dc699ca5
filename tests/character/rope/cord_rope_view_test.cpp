// Pinning the whip rope to what it touches: contacts from the solver's
// report become pins while pinning is on, once per particle, never on
// "Ignore" objects or colliders that are gone, and all are dropped at once.
#include "character/rope/cord_rope_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "character/character_stage.h"
#include "character/rope/cord_rope_end_view.h"
#include "platform/physics/physics.h"
#include "platform/rope/rope.h"

namespace {

using engine::Vec3;

/// A solver with one rope of 8 particles carrying the rope view (registered
/// by hand: there is no context here), and two posts to touch.
struct RopeRig {
  // With `otherRopeFirst` a second rope of 8 particles is added to the solver before the view's
  // rope, which shifts the solver indices of the view's rope away from its own particle numbers.
  explicit RopeRig(bool otherRopeFirst = false) : log(scene.log()) {
    scene.log().SetEchoToStderr(false);
    solverObject = &scene.CreateObject("Solver");
    solver = &solverObject->AddComponent<engine::RopeSolver>();
    engine::RopeSettings settings;
    settings.particleCount = 8;
    settings.length = 4;
    if (otherRopeFirst) {
      engine::GameObject& other = scene.CreateObject("OtherRope", &solverObject->transform());
      other.transform().SetPosition(Vec3(0, 5, 0));
      otherRope = &other.AddComponent<engine::Rope>(settings);
    }
    ropeObject = &scene.CreateObject("CordRope", &solverObject->transform());
    rope = &ropeObject->AddComponent<engine::Rope>(settings);
    view = &ropeObject->AddComponent<CordRopeView>();
    view->rope = engine::Ref<engine::Rope>(rope);
    view->OnRegister();
    post = &MakePost("Post", Vec3(0, 0, 10));
    otherPost = &MakePost("OtherPost", Vec3(3, 0, 10));
  }
  // Pairs with the OnRegister in the constructor and runs while the scene and the view still
  // exist. A test that removes the view itself has to register it again before the rig goes.
  ~RopeRig() { view->OnRemove(); }

  engine::CapsuleCollider& MakePost(const std::string& name, Vec3 at) {
    engine::GameObject& object = scene.CreateObject(name);
    // The turn of 30 degrees and the uneven scale make a point in the post's frame differ from
    // both the world point and a plain difference of positions, so a pin offset worked out without
    // the full transform would be caught.
    object.transform().SetPositionAndRotation(at, engine::Euler(0, 30, 0));
    object.transform().SetLocalScale(Vec3(1, 2, 1));
    auto& capsule = object.AddComponent<engine::CapsuleCollider>();
    capsule.SetRadius(0.3f);
    return capsule;
  }
  /// A contact of our rope's particle `particle` (simplex = its solver index).
  engine::RopeContact Touch(int particle, const engine::Collider& collider, float distance = 0,
                            Vec3 point = Vec3(0.3f, 0.5f, 10)) const {
    // `particle` counts along this rope and is turned into the solver's index here. The default
    // distance of 0 counts as touching; the default point lies by "Post" and is passed on
    // unchanged whichever collider is given.
    return {distance, engine::Vec4(point, 0), rope->solverIndices()[particle], collider.handle()};
  }
  void Report(std::vector<engine::RopeContact> contacts) {
    // Hands the contacts straight to Attache; the test of the pinning switch goes through
    // OnCollisiontCord instead.
    view->Attache(*solver, engine::RopeCollisionReport{contacts});
  }
  /// Particles pinned by active constraints of the rope's batches.
  std::vector<int32_t> Pinned() const {
    // Looks through every batch on the rope, whoever made it, and reads only the active
    // constraints. The result follows batch order, so the tests that compare it with a list rely
    // on the order in which contacts were reported.
    std::vector<int32_t> out;
    for (const auto& batch : rope->pinConstraints().batches()) {
      for (int i = 0; i < batch->activeConstraintCount(); ++i)
        out.push_back(batch->constraint(i).particle);
    }
    return out;
  }

  engine::Scene scene;
  // Built from the scene's log, so it must stay declared after `scene`: members are initialised in
  // this order and destroyed in reverse.
  engine::LogCapture log;
  engine::GameObject* solverObject = nullptr;
  engine::RopeSolver* solver = nullptr;
  // Stays null unless the rig was made with `otherRopeFirst`.
  engine::Rope* otherRope = nullptr;
  engine::GameObject* ropeObject = nullptr;
  engine::Rope* rope = nullptr;
  CordRopeView* view = nullptr;
  engine::CapsuleCollider* post = nullptr;
  engine::CapsuleCollider* otherPost = nullptr;
};

TEST(CordRopeViewPinning, OnlyATouchingContactOnACatchingColliderPinsAFreeParticle) {
  enum class Target { Post, IgnoredPost, GoneCollider, NoHandle };
  struct Case {
    const char* what;
    float distance;
    Target target;
    bool pinnedElsewhere;  // the particle is in a batch someone else made
    bool pins;
  };
  // The touch limit is 0.01 and is itself excluded: 0.0099 pins, 0.01 does not, and a negative
  // distance, where the rope has sunk into the collider, pins as well. From the fourth row on, one
  // thing at a time stands in the way of a pin.
  const Case cases[] = {
      {"touching", 0.0099f, Target::Post, false, true},
      {"sunk in", -0.04f, Target::Post, false, true},
      {"at the touch distance", 0.01f, Target::Post, false, false},
      {"near but apart", 0.03f, Target::Post, false, false},
      {"an Ignore object", 0, Target::IgnoredPost, false, false},
      {"a collider that is gone", 0, Target::GoneCollider, false, false},
      {"a handle of nothing", 0, Target::NoHandle, false, false},
      {"already pinned", 0, Target::Post, true, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own rig, because the tag, the destroyed post and the pins would otherwise
    // carry over into the next one.
    RopeRig rig;
    rig.view->isInteraclable = true;
    engine::Collider* collider = rig.post;
    engine::ColliderHandle handle = rig.post->handle();
    if (c.target == Target::IgnoredPost) rig.post->gameObject().SetTag("Ignore");
    if (c.target == Target::GoneCollider) {
      collider = rig.otherPost;
      // The handle is copied while the post still exists, and the flush carries out the
      // destruction before the contact is reported. `collider` must not be read after this; the
      // case expects no pin, so the loop moves on before the offset check that uses it.
      handle = rig.otherPost->handle();
      rig.scene.Destroy(rig.otherPost->gameObject());
      rig.scene.FlushDestroyed();
    }
    if (c.target == Target::NoHandle) handle = engine::ColliderHandle{12345, 0};
    if (c.pinnedElsewhere) {
      auto batch = std::make_shared<engine::PinBatch>();
      // Holds the same particle 3 that the contact names, but in a batch added directly to the
      // rope. The view's own list must therefore stay empty: it has to look at all the rope's
      // pins, not just those it made.
      batch->AddConstraint({.particle = 3,
                            .collider = rig.otherPost->handle(),
                            .offset = engine::Vec3(0),
                            .breakThreshold = INFINITY});
      rig.rope->pinConstraints().AddBatch(batch);
    }
    const Vec3 point(0.25f, 0.4f, 10.1f);
    engine::RopeContact contact{c.distance, engine::Vec4(point, 0), rig.rope->solverIndices()[3],
                                handle};
    rig.Report({contact});
    rig.Report({contact});  // the same contact next step: never a second pin

    // Counts only the batches the view made. Two reports with one pin expected leave 1 here, which
    // also shows that the repeated contact was turned away.
    ASSERT_EQ(rig.view->cordPinConstraintsBatches.size(), c.pins ? 1u : 0u) << c.what;
    if (!c.pins) continue;
    const engine::PinBatch& batch = *rig.view->cordPinConstraintsBatches[0];
    ASSERT_EQ(batch.constraintCount(), 1) << c.what;
    EXPECT_EQ(batch.activeConstraintCount(), 1) << c.what;
    const engine::PinBatch::Constraint& pin = batch.constraint(0);
    EXPECT_EQ(pin.particle, 3) << c.what;
    EXPECT_EQ(pin.collider, rig.post->handle()) << c.what;
    // Where it touched, in the post's own frame (rotated and scaled).
    const Vec3 offset = collider->transform().InverseTransformPoint(point);
    EXPECT_LT(glm::length(pin.offset - offset), 1e-5f) << c.what;
    // Taking the stored offset back through the post's transform must land on the reported point,
    // which is what keeps the rope at the place it touched when the post moves.
    EXPECT_LT(glm::length(rig.post->transform().TransformPoint(pin.offset) - point), 1e-4f)
        << c.what;
    EXPECT_EQ(pin.linearCompliance, 0) << c.what;
    EXPECT_EQ(pin.rotationalCompliance, 0) << c.what;
    EXPECT_EQ(pin.breakThreshold, std::numeric_limits<float>::infinity()) << c.what;
    // Compares addresses: the rope and the view hold the very same batch, not two copies, and the
    // new one is added at the end.
    EXPECT_EQ(rig.rope->pinConstraints().batches().back().get(), &batch) << c.what;
  }
}

TEST(CordRopeViewPinning, AParticleTouchingTwoCollidersIsPinnedToTheFirstOnly) {
  RopeRig rig;
  rig.view->isInteraclable = true;
  // Particle 2 appears twice in one report, so the first pin has to count already when the second
  // contact is handled. Three contacts give two batches, one for each pinned particle.
  rig.Report({rig.Touch(2, *rig.otherPost), rig.Touch(2, *rig.post), rig.Touch(5, *rig.post)});
  ASSERT_EQ(rig.view->cordPinConstraintsBatches.size(), 2u);
  EXPECT_EQ(rig.view->cordPinConstraintsBatches[0]->constraint(0).collider,
            rig.otherPost->handle());
  EXPECT_EQ(rig.Pinned(), (std::vector<int32_t>{2, 5}));
}

TEST(CordRopeViewPinning, DroppingTakesTheReleasedPinsOffTheRopeAndLetsThemPinAgain) {
  RopeRig rig;
  rig.view->isInteraclable = true;
  // A batch the view did not make stays where it is.
  auto foreign = std::make_shared<engine::PinBatch>();
  rig.rope->pinConstraints().AddBatch(foreign);
  // Repeated so that anything left behind would pile up: each round must go from 1 batch to 3 (the
  // foreign one and two pins) and back to 1.
  for (int swing = 1; swing <= 16; ++swing) {
    SCOPED_TRACE("swing " + std::to_string(swing));
    rig.Report({rig.Touch(1, *rig.post), rig.Touch(4, *rig.post)});
    ASSERT_EQ(rig.Pinned().size(), 2u);
    EXPECT_EQ(rig.rope->pinConstraints().batchCount(), 3);
    rig.view->DeAttache();
    EXPECT_TRUE(rig.view->cordPinConstraintsBatches.empty());
    EXPECT_TRUE(rig.Pinned().empty());
    ASSERT_EQ(rig.rope->pinConstraints().batchCount(), 1) << "only the active pins stay";
    EXPECT_EQ(rig.rope->pinConstraints().batches()[0], foreign);
  }
  // Particle 1 was pinned to the other post's neighbour in every round; once dropped it is free to
  // be pinned to a different collider.
  rig.Report({rig.Touch(1, *rig.otherPost)});
  EXPECT_EQ(rig.Pinned(), (std::vector<int32_t>{1}));
}

TEST(CordRopeViewPinning, OnlyHitsSwitchPinningOnAndLeavingItAlwaysDropsThePins) {
  struct Step {
    const char* what;
    void (*act)(CordRopeView&);
    bool pinning;
    bool pinsKept;
  };
  // The rows run in order on one rig, so each starts from the state the last one left. A miss
  // leaves the switch as it was, which takes two rows to show: off stays off at first, and on
  // stays on after the hit.
  const Step steps[] = {
      {"at creation", [](CordRopeView&) {}, false, true},
      {"a miss", [](CordRopeView& v) { v.OnWhipWrong(Vec3(0, 5, 5)); }, false, true},
      {"a hit", [](CordRopeView& v) { v.OnWhip(nullptr); }, true, true},
      {"a miss while pinning", [](CordRopeView& v) { v.OnWhipWrong(Vec3(0, 5, 5)); }, true, true},
      {"the release", [](CordRopeView& v) { v.OnWhipRelease(); }, false, false},
      {"switched on", [](CordRopeView& v) { v.RopeAttacheble(); }, true, true},
      {"switched off", [](CordRopeView& v) { v.RopeUnAttacheble(); }, false, false},
  };
  RopeRig rig;
  for (const Step& step : steps) {
    const size_t before = rig.view->cordPinConstraintsBatches.size();
    step.act(*rig.view);
    EXPECT_EQ(rig.view->isInteraclable, step.pinning) << step.what;
    if (!step.pinsKept) {
      EXPECT_TRUE(rig.Pinned().empty()) << step.what;
    }
    if (step.pinsKept) {
      EXPECT_EQ(rig.view->cordPinConstraintsBatches.size(), before) << step.what;
    }
    // The solver's report pins only while pinning is on.
    const size_t now = rig.view->cordPinConstraintsBatches.size();
    // The row's index serves as the particle number, 0 to 6 on a rope of 8, so every row touches a
    // particle no earlier row used. A missing pin then comes from the switch, not from the
    // particle being taken.
    std::vector<engine::RopeContact> contacts{
        rig.Touch(static_cast<int>(&step - steps), *rig.post)};
    rig.view->OnCollisiontCord(*rig.solver, engine::RopeCollisionReport{contacts});
    EXPECT_EQ(rig.view->cordPinConstraintsBatches.size(), now + (step.pinning ? 1 : 0))
        << step.what;
  }
}

// The solver numbers the particles of all its ropes in one run: with another
// rope enabled first, this rope's particle k has solver index 8 + k.
TEST(CordRopeViewPinning, ContactsAreMatchedToThisRopesOwnParticles) {
  RopeRig rig(/*otherRopeFirst=*/true);
  ASSERT_EQ(rig.rope->solverIndices()[0], 8);
  rig.view->isInteraclable = true;
  // Solver index 2 belongs to the other rope. Read as a particle number of this rope it would
  // wrongly pin particle 2, while this rope's own particle 6 arrives as index 14.
  engine::RopeContact ofOther{0, engine::Vec4(0, 5, 0, 0), rig.otherRope->solverIndices()[2],
                              rig.post->handle()};
  rig.Report({rig.Touch(6, *rig.post), ofOther});
  EXPECT_EQ(rig.Pinned(), (std::vector<int32_t>{6}));
  // Particle 6 is taken; the other rope's particle 6 is not this view's.
  rig.Report({rig.Touch(6, *rig.otherPost)});
  EXPECT_EQ(rig.Pinned(), (std::vector<int32_t>{6}));
}

// With the real solver: its report reaches the view, and pins hold the rope.
TEST(CordRopeViewPinning, TheSolversReportPinsARopeLyingOnAPostUntilTheViewGoes) {
  RopeRig rig;
  // The bar's top face is at -0.2 + 0.15 = -0.05, just below the height of the rope object, so the
  // rope has only a short way to fall.
  engine::BoxCollider& bar = rig.scene.CreateObject("Bar").AddComponent<engine::BoxCollider>();
  bar.transform().SetPosition(Vec3(0, -0.2f, 2));
  bar.SetSize(Vec3(2, 0.3f, 1));
  rig.view->OnWhip(nullptr);
  for (int i = 0; i < 50; ++i) rig.scene.Tick(0.02f);
  const auto pinned = rig.Pinned();
  // Stops here if nothing was caught, since the loop below would pass without checking a single
  // pin.
  ASSERT_FALSE(pinned.empty()) << "the rope fell on the bar and was caught";
  for (const auto& batch : rig.view->cordPinConstraintsBatches) {
    const auto& pin = batch->constraint(0);
    EXPECT_EQ(pin.collider, bar.handle());
    EXPECT_LT(glm::length(rig.rope->positions()[pin.particle] -
                          bar.transform().TransformPoint(pin.offset)),
              0.01f);
  }
  // The view is removed first and its pins dropped afterwards, so a batch found after the next 20
  // steps could only come from a report that still reached it.
  rig.view->OnRemove();
  rig.view->DeAttache();
  for (int i = 0; i < 20; ++i) rig.scene.Tick(0.02f);
  EXPECT_TRUE(rig.view->cordPinConstraintsBatches.empty()) << "no report reaches a removed view";
  rig.view->OnRegister();  // for the rig's own removal
}

// ------------------------------------------------------------------ the stage's rope

TEST(CordRopeCreation, TheStagesRopeHangsUnderItsSolverAndIsTiedToTheHand) {
  character_test::Stage stage;
  EXPECT_EQ(stage.game.log.Errors(), 0);
  CharacterView& character = *stage.character;
  CordRopeView& rope = stage.rope();
  engine::GameObject* solver = stage.game.scene.Find("CordSolver");
  ASSERT_NE(solver, nullptr);
  EXPECT_EQ(solver->transform().parent(), &stage.game.scene.Find("World")->transform());
  EXPECT_EQ(rope.transform().parent(), &solver->transform());
  EXPECT_EQ(rope.rope->solver(), solver->GetComponent<engine::RopeSolver>());
  // Without this an empty list would pass the loop below, and a rope tied to nothing would go
  // unnoticed.
  ASSERT_FALSE(rope.characterAttachments.empty());
  for (const auto& attachment : rope.characterAttachments)
    EXPECT_EQ(attachment->target(), character.RopeAttachmentTransform());
  EXPECT_EQ(character.ropeView.Get(), &rope);
  // The character holds one rigidbody for each child of the rope's holder, so adding or removing a
  // child there must change both sides together.
  EXPECT_EQ(character.closePositionRigidboies.size(),
            static_cast<size_t>(rope.ClosePositionHolder()->childCount()));
  EXPECT_FALSE(rope.isInteraclable);
  // Coiled at the hand, the rope's first particles stay with it.
  stage.Run(0.5f);
  // Checked after half a second of simulation, so the attachment must hold the first particle
  // within 0.01 of the hand, not merely start it there.
  EXPECT_LT(
      glm::length(rope.rope->positions()[0] - character.RopeAttachmentTransform()->position()),
      0.01f);
}

}  // namespace
