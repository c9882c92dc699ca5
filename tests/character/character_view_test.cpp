// The character's state machine, its waits, its rope handling and its deaths,
// on the shipped character in a test stage. The whip clip is stopped where a
// test calls the clip's operations itself.
#include "character/character_view.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "character/character_stage.h"
#include "character/config_character.h"
#include "character/move_component.h"
#include "character/rope/cord_rope_end_view.h"
#include "core/e_global.h"
#include "platform/particles/particles.h"
#include "platform/routines/routines.h"

namespace {

using character_test::Stage;
using S = ECharacterState;
using D = ERopeWrapDirection;
using engine::Vec3;

// Limit on the length of a difference vector; the tests use it for positions, velocities and
// scales alike.
constexpr float kNear = 1e-3f;

/// A whip target at `at`: child 0 where the end flies first, then two wrap points.
engine::Transform& MakeTarget(engine::Scene& scene, Vec3 at) {
  // Created without a parent, so the points' offsets below are counted from `at`.
  engine::GameObject& target = scene.CreateObject("Target");
  target.transform().SetPosition(at);
  for (int i = 0; i < 3; ++i) {
    engine::GameObject& point =
        scene.CreateObject("Point" + std::to_string(i), &target.transform());
    // The offsets are (0, 0, -0.5), (0.4, 0, -0.2) and (0.8, 0, 0.1). For a target at (0, 8, 12)
    // the last wrap point is therefore at (0.8, 8, 12.1).
    point.transform().SetLocalPosition(Vec3(0.4f * i, 0, -0.5f + 0.3f * i));
  }
  return target.transform();
}

// Compares the distance between the two points, not each axis. A failure is reported at this
// helper's line, so `what` has to tell the caller and the case apart.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
  EXPECT_LT(glm::length(actual - expected), tolerance)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x
      << ", " << expected.y << ", " << expected.z << ")";
}

// ------------------------------------------------------------------ the state table

enum class Op {
  Start,
  WhipHit,
  WhipMiss,
  Slide,
  WhipEnd,
  OnWhip,
  JumpEnd,
  Run,
  WallDeath,
  FallDeath,
  Dance
};
// The order here is the column order of Row::after, and kOpNames runs parallel to it. A new
// operation needs an entry in all three, plus a case in the test's switch.
constexpr Op kOps[] = {Op::Start,     Op::WhipHit,   Op::WhipMiss, Op::Slide,
                       Op::WhipEnd,   Op::OnWhip,    Op::JumpEnd,  Op::Run,
                       Op::WallDeath, Op::FallDeath, Op::Dance};
const char* const kOpNames[] = {"Start",     "Whip(hit)", "Whip(miss)", "Slide",
                                "WhipEnd",   "OnWhip",    "JumpEnd",    "Run",
                                "WallDeath", "FallDeath", "Dance"};

// One starting state and the state expected after each single operation from it.
struct Row {
  S from;
  const char* name;
  // The length must equal the number of kOps, because the test indexes both with the same i. A row
  // written with fewer values would compile and silently fill up with the zero enumerator.
  S after[11];  // by kOps
};

// Start ends in Whip: the run begins and the opening upward whip misses (no
// target). Neither Start nor Run brings back a character that has finished.
constexpr S I = S::Idle, R = S::Run, J = S::Jump, W = S::Whip, L = S::Slide, X = S::Dead,
            N = S::Dance;
// Read a cell as row state plus column operation: Run + hit gives Jump, Run + miss gives Whip, and
// Whip + end gives Run. Only the Run row lets a whip or a slide change the state, and a wall or
// fall death ends even a Dance in Dead.
const Row kTable[] = {
    //            Start hit miss slide end OnWhip JumpEnd Run Wall Fall Dance
    {I, "Idle", {W, I, I, I, I, I, R, R, X, X, N}},  {R, "Run", {W, J, W, L, R, R, R, R, X, X, N}},
    {J, "Jump", {W, J, J, J, J, J, R, R, X, X, N}},  {W, "Whip", {W, W, W, W, R, W, R, R, X, X, N}},
    {L, "Slide", {W, L, L, L, L, L, R, R, X, X, N}}, {X, "Dead", {X, X, X, X, X, X, X, X, X, X, N}},
    {N, "Dance", {N, N, N, N, N, N, N, N, X, X, N}},
};

// Takes the table cell by cell, 7 states by 11 operations, and also checks side effects where the
// resulting state alone cannot tell whether the operation did anything.
TEST(CharacterStateTable, EveryStateAndOperationLeadsWhereTheTableSays) {
  for (const Row& row : kTable) {
    for (size_t i = 0; i < std::size(kOps); ++i) {
      const std::string where = std::string(row.name) + " + " + kOpNames[i];
      // A new stage for each cell, so that triggers, rope and collider start from the loaded state
      // and nothing carries over from the cell before.
      Stage stage;
      stage.StopAnimating();
      CharacterView& c = *stage.character;
      engine::Animator& animator = *c.animator;
      // Present in each cell but handed to the character only for a hit; its mere presence in the
      // scene must not turn a miss into one.
      engine::Transform& target = MakeTarget(stage.game.scene, Vec3(0, 8, 12));
      // Puts the state in directly, without the action that normally leads there. The rope is thus
      // still coiled and the capsule still at run height, even for the Slide row, and the refusal
      // checks below depend on that.
      c.SetState(row.from);
      switch (kOps[i]) {
        case Op::Start:
          // Goes through the game's dispatcher rather than a method of the character, so the
          // character's reaction to the event is under test too.
          stage.game.dispatcher().Dispatch(EGlobal::Start);
          break;
        case Op::WhipHit:
          // A hit needs the target and the wrap direction set before Whip is called, since Whip
          // itself settles between Jump and Whip as the next state.
          c.SetRopeEndWayGameObject(&target);
          c.SetRopeWrapDirection(D::Up);
          c.Whip(D::Up);
          break;
        case Op::WhipMiss:
          c.Whip(D::Left);
          break;
        case Op::Slide:
          c.Slide();
          break;
        case Op::WhipEnd:
          c.WhipEnd();
          break;
        case Op::OnWhip:
          c.OnWhip();
          break;
        case Op::JumpEnd:
          c.JumpEnd();
          break;
        case Op::Run:
          c.Run();
          break;
        case Op::WallDeath:
          c.WallDeath();
          break;
        case Op::FallDeath:
          c.FallDeath();
          break;
        case Op::Dance:
          c.Dance();
          break;
      }
      EXPECT_EQ(c.CharacterState(), row.after[i]) << where;

      const bool whipOrSlide =
          kOps[i] == Op::WhipHit || kOps[i] == Op::WhipMiss || kOps[i] == Op::Slide;
      // The state is not proof enough here: Whip + miss reads Whip whether the call was refused or
      // carried out. The rope, the triggers and the capsule height show which it was.
      if (whipOrSlide && row.from != S::Run) {
        // Refused: nothing else happened either.
        EXPECT_TRUE(stage.RopeCoiled()) << where;
        EXPECT_FALSE(animator.IsTriggerSet("Whip")) << where;
        EXPECT_FALSE(animator.IsTriggerSet("Slide")) << where;
        EXPECT_FLOAT_EQ(c.capsuleCollider->height(), CharacterView::kRunHeight) << where;
      }
      if ((row.from == S::Dead || row.from == S::Dance) &&
          (kOps[i] == Op::Start || kOps[i] == Op::Run)) {
        // Left as it is: no drive, no new clip.
        EXPECT_FALSE(c.moveComponent->enabled()) << where;
        EXPECT_FALSE(animator.IsTriggerSet("Run")) << where;
        EXPECT_FALSE(animator.IsTriggerSet("Whip")) << where;
      }
      // Hit and miss part ways in the state, Jump against Whip, but both must have opened the rope
      // by the time Whip returns.
      if (row.from == S::Run && (kOps[i] == Op::WhipHit || kOps[i] == Op::WhipMiss)) {
        EXPECT_TRUE(stage.RopeOpen()) << where;
        EXPECT_TRUE(animator.IsTriggerSet("Whip")) << where;
        // A miss also asks for the run clip; a hit does not.
        EXPECT_EQ(animator.IsTriggerSet("Run"), kOps[i] == Op::WhipMiss) << where;
      }
    }
  }
}

// ------------------------------------------------------------------ the waits

TEST(CharacterWaits, RopeCloseAndStandUpEndOnGameTime) {
  // Each case has a cause that starts a wait and a check for its effect. The lambdas capture
  // nothing, so they convert to plain function pointers.
  struct Case {
    const char* what;
    float seconds;  // game time from the cause to the effect
    void (*cause)(CharacterView&);
    bool (*done)(Stage&);
  };
  const Case cases[] = {
      {"a missed throw coils the rope", CharacterView::kMissRopeCloseSeconds,
       [](CharacterView& c) {
         // Whip is accepted only in Run. The throw opens the rope, and the wait is counted from
         // OnWhip, the last call here.
         c.SetState(S::Run);
         c.Whip(D::Left);
         c.OnWhip();
       },
       [](Stage& s) { return s.RopeCoiled(); }},
      {"a landing coils the rope", CharacterView::kLandRopeCloseSeconds,
       [](CharacterView& c) {
         // The whip comes first only to open the rope; without it the rope would still be coiled
         // from the load and the landing would have nothing to show.
         c.SetState(S::Run);
         c.Whip(D::Up);
         c.JumpEnd();
       },
       [](Stage& s) { return s.RopeCoiled(); }},
      {"a slide stands up", 0.8f,  // slideDelay of the shipped configuration
       [](CharacterView& c) {
         c.SetState(S::Run);
         c.Slide();
       },
       [](Stage& s) { return s.character->CharacterState() == S::Run; }},
  };
  for (const Case& c : cases) {
    Stage stage;
    stage.StopAnimating();
    // Slowed time: the waits follow the game clock, not the real one.
    stage.game.scene.time().SetTimeScale(0.5f);
    c.cause(*stage.character);
    // Guards against an effect that is already there at the start or comes at once, which would
    // make the timing checks meaningless.
    EXPECT_FALSE(c.done(stage)) << c.what;
    // Brackets the moment to 0.03 s on either side: the 0.8 s slide must still hold at 0.77 and be
    // over at 0.83. A wait on real time would end after 0.4 s of game time at this scale and fail
    // the first check.
    stage.Run(c.seconds - 0.03f, 0.005f);
    EXPECT_FALSE(c.done(stage)) << c.what << " too early";
    stage.Run(0.06f, 0.005f);
    EXPECT_TRUE(c.done(stage)) << c.what;
  }
}

// Two waits can be pending when the next whip comes, the one after a miss and the one after a
// landing. Each block starts one, whips into it and runs past its end.
TEST(CharacterWaits, AWhipWhileARopeCloseIsPendingKeepsTheRopeOut) {
  {
    Stage stage;
    stage.StopAnimating();
    CharacterView& c = *stage.character;
    c.SetState(S::Run);
    c.Whip(D::Left);
    c.OnWhip();
    ASSERT_TRUE(c.ropeCloseCoroutine);
    // Must be shorter than the miss wait, while this and the 0.3 s run below together must be
    // longer. Otherwise the cancelled close would never have come due and the check would prove
    // nothing.
    stage.Run(0.2f);
    // Brings the state from Whip back to Run; in Whip the next throw would be refused.
    c.WhipEnd();
    c.Whip(D::Right);  // reuses the open rope and cancels the close
    EXPECT_FALSE(c.ropeCloseCoroutine);
    EXPECT_TRUE(stage.RopeOpen());
    stage.Run(0.3f);  // past the cancelled close
    EXPECT_TRUE(stage.RopeOpen());
    // Starts a new wait with its full length counted from here, so the cancelled one leaves no
    // lasting effect.
    c.OnWhip();
    stage.Run(CharacterView::kMissRopeCloseSeconds + 0.02f);
    EXPECT_TRUE(stage.RopeCoiled());
  }
  {
    Stage stage;
    stage.StopAnimating();
    CharacterView& c = *stage.character;
    engine::Transform& target = MakeTarget(stage.game.scene, Vec3(0, 8, 12));
    c.SetState(S::Run);
    c.Whip(D::Up);
    // Landing straight from Whip also returns to Run, so the next whip is accepted without a
    // WhipEnd.
    c.JumpEnd();
    ASSERT_TRUE(c.ropeCloseCoroutine) << "the landing's close is pending";
    stage.Run(0.1f);
    // A hit thrown within the landing's wait: the close must not coil the
    // rope under the flying throw.
    c.SetRopeEndWayGameObject(&target);
    c.SetRopeWrapDirection(D::Left);
    c.Whip(D::Left);
    EXPECT_EQ(c.CharacterState(), S::Jump);
    EXPECT_FALSE(c.ropeCloseCoroutine);
    c.OnWhip();
    stage.Run(CharacterView::kLandRopeCloseSeconds + 0.1f);
    EXPECT_FALSE(stage.RopeCoiled()) << "the throw flies on";
    // After a hit the rope waits for the landing to coil it; OnWhip starts no close of its own as
    // it does on a miss.
    c.JumpEnd();
    stage.Run(CharacterView::kLandRopeCloseSeconds + 0.02f);
    EXPECT_TRUE(stage.RopeCoiled()) << "the next landing coils it as usual";
  }
}

// The slide's wait looks at the character again when it runs out: it must neither raise one that
// cannot stand nor bring a dead one back to Run.
TEST(CharacterWaits, TheStandUpWaitEndsOnlyAStillStandableSlide) {
  struct Case {
    const char* what;
    void (*meanwhile)(CharacterView&);
    S after;
  };
  const Case cases[] = {
      {"nothing happens", [](CharacterView&) {}, S::Run},
      {"a slide volume holds it", [](CharacterView& c) { c.SetCantStand(); }, S::Slide},
      {"it hit a wall", [](CharacterView& c) { c.WallDeath(); }, S::Dead},
  };
  for (const Case& c : cases) {
    Stage stage;
    stage.StopAnimating();
    stage.character->SetState(S::Run);
    stage.character->Slide();
    // The interruption falls inside the 0.8 s wait, and the state is read at 1.2 s, well after the
    // wait has run out.
    stage.Run(0.2f);
    c.meanwhile(*stage.character);
    stage.Run(1.0f);
    EXPECT_EQ(stage.character->CharacterState(), c.after) << c.what;
  }
}

// ------------------------------------------------------------------ throws

TEST(CharacterOnWhip, AMissThrowsAtTheMissPointOfTheSwipedDirection) {
  struct Case {
    D swiped;                        // None: no whip at all
    // A pointer to member, because each case has its own stage and the point must be read from
    // that stage's character.
    Vec3 CharacterView::*missPoint;  // nullptr: nothing is thrown
  };
  const Case cases[] = {{D::Up, &CharacterView::wrongUpPosition},
                        {D::Left, &CharacterView::wrongLeftPosition},
                        {D::Right, &CharacterView::wrongRightPosition},
                        {D::Down, nullptr},
                        {D::None, nullptr}};
  for (const Case& c : cases) {
    const std::string where = "swiped " + std::to_string(static_cast<int>(c.swiped));
    Stage stage;
    stage.StopAnimating();
    CharacterView& view = *stage.character;
    // Turned to the right, so the miss point is taken in the character's frame.
    view.transform().SetPositionAndRotation(Vec3(2, 0, 5), engine::Euler(0, 90, 0));
    int whips = 0;
    // The first callback counts throws. It must fire once per OnWhip, even for Down and None,
    // where no effect appears.
    view.InitController([&] { ++whips; }, nullptr, nullptr, nullptr);
    if (c.swiped == D::None) {
      // Forcing the state leaves no swiped direction behind, which is how OnWhip meets None.
      view.SetState(S::Whip);
    } else {
      view.SetState(S::Run);
      view.Whip(c.swiped);
    }
    // Worked out before the throw, from the pose the character has at that moment. The zero vector
    // is only a filler for cases without a miss point and is never compared.
    const Vec3 expected =
        c.missPoint ? view.transform().TransformPoint(view.*(c.missPoint)) : Vec3(0);
    view.OnWhip();
    EXPECT_EQ(whips, 1) << where;
    EXPECT_TRUE(view.ropeCloseCoroutine) << where << ": the rope-close wait runs";
    stage.Run(0.15f);
    // The effect's position stands in for the point the throw was aimed at. The count is asserted
    // before hits[0] is read, so a missing effect fails the test instead of indexing an empty
    // list.
    const auto hits = stage.Effects("Hit_FX");
    if (c.missPoint) {
      ASSERT_EQ(hits.size(), 1u) << where;
      ExpectNear(hits[0]->transform().position(), expected, kNear, where);
    } else {
      EXPECT_TRUE(hits.empty()) << where;
    }
  }
}

// Follows a hit from the throw to the end of the wrap path: the directions are used up, no close
// is pending, and the rope's end travels over the target's points.
TEST(CharacterOnWhip, AHitSendsTheEndToTheTargetAndAsksForTheLowerJump) {
  Stage stage;
  stage.StopAnimating();
  CharacterView& c = *stage.character;
  engine::Transform& target = MakeTarget(stage.game.scene, Vec3(0, 8, 12));
  c.SetRopeEndWayGameObject(&target);
  c.SetRopeWrapDirection(D::Up);
  c.SetState(S::Run);
  c.Whip(D::Up);
  ASSERT_EQ(c.CharacterState(), S::Jump);
  c.OnWhip();
  EXPECT_EQ(c.CharacterState(), S::Jump);
  // Both directions are cleared by the throw, so a later whip cannot count as a hit on the
  // strength of this one.
  EXPECT_EQ(c.ropeWrapDirection, D::None);
  EXPECT_EQ(c.selfRopeWrapDirection, D::None);
  EXPECT_TRUE(c.animator->IsTriggerSet("JumpLower"));
  EXPECT_FALSE(c.ropeCloseCoroutine);
  EXPECT_TRUE(stage.rope().isInteraclable);
  // Time for the whole flight, first to child 0 and then along the two wrap points. The end should
  // then rest at (0.8, 8, 12.1), with a tolerance ten times kNear.
  stage.Run(0.7f);
  ExpectNear(stage.rope().ropeEndView->transform().position(), target.GetChild(2)->position(),
             0.01f, "the end at the wrap path's last point");
}

// ------------------------------------------------------------------ coiling

TEST(CharacterRope, CloseRopeHoldsTheCoilOnTheSpotsAndOpenRopeLetsItGo) {
  Stage stage;
  stage.StopAnimating();
  CharacterView& c = *stage.character;
  const engine::Transform& spots = c.closeWhipPositions->transform();
  // With no spots the loop in expectOnSpots would check nothing and pass.
  ASSERT_GT(spots.childCount(), 0);
  // Bodies are matched to spots by index, so there must be a body for each spot. Bodies beyond the
  // last spot are checked only for being kinematic, through RopeCoiled.
  ASSERT_LE(spots.childCount(), static_cast<int>(c.closePositionRigidboies.size()));
  // Reads the spots' positions anew on each call, so the same check holds while the character is
  // moving.
  auto expectOnSpots = [&](const std::string& when) {
    EXPECT_TRUE(stage.RopeCoiled()) << when;
    for (int i = 0; i < spots.childCount(); ++i) {
      ExpectNear(c.closePositionRigidboies[i]->position(), spots.GetChild(i)->position(), kNear,
                 when + ", spot " + std::to_string(i));
    }
  };
  expectOnSpots("after the stage load");
  // The run opens with a missed whip, which uncoils the rope; CloseRope below then has real work
  // to do.
  stage.game.dispatcher().Dispatch(EGlobal::Start);
  stage.Run(0.1f);
  c.CloseRope();
  expectOnSpots("closed again");
  stage.Run(0.5f);  // running: the coil rides with the hand
  // The start is at z = 0 and the top speed is 9, so 0.6 s cover at most about 5.4 units. The
  // limit of 3 leaves room for getting up to speed and still rules out a coil checked at rest.
  EXPECT_GT(c.transform().position().z, 3);
  expectOnSpots("carried along");

  std::vector<Vec3> before;
  // Copies the positions, to be compared right after OpenRope with no frame in between; once
  // dynamic, the bodies would move with the next physics step.
  for (const auto& body : c.closePositionRigidboies) before.push_back(body->position());
  c.OpenRope();
  EXPECT_TRUE(stage.RopeOpen());
  for (size_t i = 0; i < before.size(); ++i)
    ExpectNear(c.closePositionRigidboies[i]->position(), before[i], kNear, "opened in place");
}

TEST(CharacterRope, MoreSpotsThanClosePositionsPlacesWhatItCanThenFails) {
  Stage stage;
  CharacterView& c = *stage.character;
  engine::Transform& spots = c.closeWhipPositions->transform();
  const int positions = static_cast<int>(c.closePositionRigidboies.size());
  // Stops at one spot more than there are bodies: with 4 bodies it fills up to 5 spots. If there
  // are more already, it adds none.
  while (spots.childCount() <= positions) {
    engine::GameObject& extra = stage.game.scene.CreateObject("Extra", &spots);
    extra.transform().SetLocalPosition(Vec3(0, -1, 0));
  }
  // Moves the first spot away from where the load coiled the rope, so a body found there was
  // placed by the call below and not earlier.
  spots.GetChild(0)->SetLocalPosition(Vec3(0.5f, 0.5f, 0.5f));
  // The failure comes at the first spot without a body, and what was placed before it is not
  // undone.
  EXPECT_THROW(c.CloseRope(), std::out_of_range);
  ExpectNear(c.closePositionRigidboies[0]->position(), spots.GetChild(0)->position(), kNear,
             "the spots it has are filled first");
}

// A component added to an empty object has none of the references the shipped character brings.
// The operations must then throw rather than go through a null.
TEST(CharacterRope, OperationsThatNeedTheRopeFailWithoutOne) {
  Stage stage;
  engine::GameObject& bare = stage.game.scene.CreateObject("Bare");
  CharacterView& c = bare.AddComponent<CharacterView>();
  // In another state Whip would be refused by the state rule and might never get as far as needing
  // the rope.
  c.SetState(S::Run);
  EXPECT_THROW(c.Whip(D::Up), std::logic_error);
  EXPECT_THROW(c.OnWhip(), std::logic_error);
  EXPECT_THROW(c.JumpEnd(), std::logic_error);
  EXPECT_THROW(c.OpenRope(), std::logic_error);
  EXPECT_THROW(c.CloseRope(), std::logic_error);
}

// ------------------------------------------------------------------ actions

TEST(CharacterActions, JumpTurnsTheTrailsOnAndJumpEndLandsAndReleasesTheRope) {
  Stage stage;
  stage.StopAnimating();
  CharacterView& c = *stage.character;
  // Counts the third callback, which must fire once for one landing.
  int lands = 0;
  c.InitController(
      nullptr, nullptr, [&] { ++lands; }, nullptr);
  // An empty list would let the loops over the trails pass without checking any.
  ASSERT_FALSE(c.swingParticles.empty());
  for (const auto& trail : c.swingParticles) EXPECT_FALSE(trail->emitting());
  engine::Transform& target = MakeTarget(stage.game.scene, Vec3(0, 8, 12));
  c.SetRopeEndWayGameObject(&target);
  c.SetRopeWrapDirection(D::Up);
  c.SetState(S::Run);
  c.Whip(D::Up);
  c.OnWhip();
  // The hit has already set the state to Jump, so the state check cannot show that this call
  // worked; the trails can.
  c.Jump();
  EXPECT_EQ(c.CharacterState(), S::Jump);
  for (const auto& trail : c.swingParticles) EXPECT_TRUE(trail->emitting());

  c.JumpEnd();
  EXPECT_EQ(c.CharacterState(), S::Run);
  // Landing lets go of both sides: the character forgets its anchor point, and the rope's end
  // becomes a dynamic body again.
  EXPECT_FALSE(c.ropePointToMove);
  EXPECT_FALSE(stage.rope().isInteraclable);
  EXPECT_FALSE(stage.rope().ropeEndView->rb->isKinematic());
  EXPECT_TRUE(c.animator->IsTriggerSet("JumpEnd"));
  EXPECT_EQ(lands, 1);
  for (const auto& trail : c.swingParticles) EXPECT_FALSE(trail->emitting());
}

TEST(CharacterActions, SlideLowersTheCapsuleAndRunRaisesItOnlyFromAnotherState) {
  Stage stage;
  stage.StopAnimating();
  CharacterView& c = *stage.character;
  // One shared list for both callbacks, so the comparison covers their order, camera first, as
  // well as their number.
  std::vector<std::string> calls;
  c.InitController(
      nullptr, [&] { calls.push_back("slide"); }, nullptr,
      [&] { calls.push_back("slide camera"); });
  ASSERT_FALSE(c.slideParticles.empty());
  c.SetState(S::Run);
  // Set before the slide, so that Slide starts no wait. In the stand-up test above it is set
  // during the wait instead.
  c.SetCantStand();
  c.Slide();
  EXPECT_EQ(calls, (std::vector<std::string>{"slide camera", "slide"}));
  EXPECT_FLOAT_EQ(c.capsuleCollider->height(), CharacterView::kSlideHeight);
  EXPECT_FLOAT_EQ(c.capsuleCollider->center().y, CharacterView::kSlideCenterY);
  for (const auto& dust : c.slideParticles) EXPECT_TRUE(dust->emissionEnabled());
  // Well beyond the 0.8 s slide delay, so a wait started by mistake would have ended the slide by
  // now.
  stage.Run(2.0f);
  EXPECT_EQ(c.CharacterState(), S::Slide) << "no stand-up wait while it cannot stand";

  c.Run();
  EXPECT_EQ(c.CharacterState(), S::Run);
  EXPECT_FLOAT_EQ(c.capsuleCollider->height(), CharacterView::kRunHeight);
  EXPECT_FLOAT_EQ(c.capsuleCollider->center().y, CharacterView::kRunCenterY);
  for (const auto& dust : c.slideParticles) EXPECT_FALSE(dust->emissionEnabled());

  // Running already: not even the collider is touched.
  c.capsuleCollider->SetHeight(2.5f);
  // Run above left this trigger set and nothing consumes it while the animator is stopped;
  // uncleared, it would fail the last check.
  c.animator->ResetTrigger("Run");
  c.Run();
  EXPECT_FLOAT_EQ(c.capsuleCollider->height(), 2.5f);
  EXPECT_FALSE(c.animator->IsTriggerSet("Run"));
}

// The three endings share the stopped drive but differ in velocity, effect and clip, which the
// columns of Case spell out.
TEST(CharacterActions, DeathsAndTheDanceStopTheDrive) {
  struct Case {
    const char* what;
    void (*act)(CharacterView&);
    S state;
    bool velocityKept;
    // Height of the effect above the character. A negative value also selects the branch that
    // expects the animation speed back at 1.
    float effectUp;   // < 0: no effect
    bool effectBack;  // the effect sits one unit behind the character
    const char* trigger;
  };
  const Case cases[] = {
      {"wall", [](CharacterView& c) { c.WallDeath(); }, S::Dead, false, 5, true, "DeathWall"},
      {"fall", [](CharacterView& c) { c.FallDeath(); }, S::Dead, true, 8, false, nullptr},
      {"dance", [](CharacterView& c) { c.Dance(); }, S::Dance, true, -1, false, "Dance"},
  };
  for (const Case& c : cases) {
    Stage stage;
    stage.StopAnimating();
    CharacterView& view = *stage.character;
    stage.game.dispatcher().Dispatch(EGlobal::Start);
    // Gets the character moving, so that a kept velocity and a zeroed one can be told apart.
    stage.Run(0.5f);
    ASSERT_TRUE(view.moveComponent->enabled());
    // Turned so that one unit behind is not simply one unit less in z: at 30 degrees, forward is
    // about (0.5, 0, 0.87).
    view.transform().SetRotation(engine::Euler(0, 30, 0));
    // Any speed other than 1 would do; it makes the reset by the dance visible.
    view.animator->SetSpeed(0.5f);
    // Velocity and position are taken with no frame between them and the action, so any difference
    // comes from the action alone.
    const Vec3 velocity = view.RB()->velocity();
    const Vec3 at = view.transform().position();
    c.act(view);
    EXPECT_EQ(view.CharacterState(), c.state) << c.what;
    EXPECT_FALSE(view.moveComponent->enabled()) << c.what;
    if (c.velocityKept) {
      ExpectNear(view.RB()->velocity(), velocity, kNear, c.what);
    } else {
      ExpectNear(view.RB()->velocity(), Vec3(0), kNear, c.what);
    }
    const auto poofs = stage.Effects("Death_poof_FX");
    if (c.effectUp < 0) {
      EXPECT_TRUE(poofs.empty()) << c.what;
      EXPECT_FLOAT_EQ(view.animator->speed(), 1) << c.what;
    } else {
      ASSERT_EQ(poofs.size(), 1u) << c.what;
      // For the wall death this gives `at` + (0, 5, 0) - (0.5, 0, 0.87), and for the fall simply 8
      // units above `at`.
      Vec3 expected = at + Vec3(0, c.effectUp, 0);
      if (c.effectBack) expected -= view.transform().forward();
      ExpectNear(poofs[0]->transform().position(), expected, kNear, c.what);
      EXPECT_LT(engine::AngleBetween(poofs[0]->transform().rotation(), view.transform().rotation()),
                0.1f);
      ExpectNear(poofs[0]->transform().localScale(), Vec3(2), kNear, c.what);
    }
    // The fall names no trigger, and whether it sets one is left unchecked.
    if (c.trigger) {
      EXPECT_TRUE(view.animator->IsTriggerSet(c.trigger)) << c.what;
    }
  }
}

// ------------------------------------------------------------------ loading

TEST(CharacterLoad, TheShippedCharacterStandsOnTheStartConfiguredAndIdle) {
  // Uses a start away from the origin and turned, so a character left at its default pose would
  // not pass.
  Stage stage("", {}, R"({"position": [3, 0, 5], "rotation": [0, 90, 0]})");
  CharacterView& c = *stage.character;
  EXPECT_EQ(stage.game.log.Errors(), 0);
  ExpectNear(c.transform().position(), Vec3(3, 0, 5), kNear, "on the start");
  EXPECT_LT(engine::AngleBetween(c.transform().rotation(), engine::Euler(0, 90, 0)), 0.01f);
  EXPECT_EQ(c.transform().parent(), &stage.game.scene.Find("World")->transform());
  EXPECT_EQ(c.CharacterState(), S::Idle);
  EXPECT_FLOAT_EQ(c.MaxSpeed(), 9);
  EXPECT_FLOAT_EQ(c.AnimSpeed(), 1);
  EXPECT_FLOAT_EQ(c.slideDelay, 0.8f);
  EXPECT_FLOAT_EQ(c.RB()->mass(), 60);
  EXPECT_FLOAT_EQ(c.moveComponent->maxSpeed, 9);
  EXPECT_FLOAT_EQ(c.moveComponent->mass, 60);
  EXPECT_FALSE(c.moveComponent->enabled()) << "it stands until the run starts";
  EXPECT_FLOAT_EQ(c.animator->speed(), 1);
  ASSERT_NE(c.CameraStarPosition(), nullptr);
  EXPECT_TRUE(c.CameraStarPosition()->IsChildOf(c.transform()));
  // Time passes without a Start event; neither the drive nor gravity may carry it off its place.
  stage.Run(1.0f);
  EXPECT_LT(glm::length(c.transform().position() - Vec3(3, 0, 5)), 0.05f) << "it stands still";
}

// Calls Init again on a loaded character with values that differ from the shipped ones, so what is
// read back must come from this call.
TEST(CharacterLoad, InitSetsTheDriveAndTheAnimationSpeedFromTheConfiguration) {
  Stage stage;
  CharacterView& c = *stage.character;
  ConfigCharacter config;
  config.maxSpeed = 13.5f;
  config.slideDelay = 0.3f;
  config.mass = 40;
  // The load has left the drive off; switching it on first shows that Init turns it off itself.
  c.moveComponent->SetEnabled(true);
  c.Init(config);
  // The animation speed scales with the running speed: 13.5 / 9 = 1.5, just as the shipped maximum
  // of 9 gives 1.
  EXPECT_FLOAT_EQ(c.AnimSpeed(), 1.5f);
  EXPECT_FLOAT_EQ(c.animator->speed(), 1.5f);
  EXPECT_FLOAT_EQ(c.slideDelay, 0.3f);
  EXPECT_FLOAT_EQ(c.RB()->mass(), 40);
  EXPECT_FLOAT_EQ(c.moveComponent->maxSpeed, 13.5f);
  EXPECT_FLOAT_EQ(c.moveComponent->mass, 40);
  EXPECT_FALSE(c.moveComponent->enabled());
}

// A refused file yields no asset at all, not one with corrected values, together with one error
// that names the file and the field. 1e39 is a valid JSON number but exceeds the float range of
// about 3.4e38.
TEST(CharacterLoad, ATuningOutOfRangeIsRefusedAtLoadNamingTheField) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"type": "ConfigCharacter", "maxSpeed": 0})", "at /maxSpeed: must be above 0"},
      {R"({"type": "ConfigCharacter", "maxSpeed": -9})", "at /maxSpeed: must be above 0"},
      {R"({"type": "ConfigCharacter", "maxSpeed": 1e39})", "at /maxSpeed: the number is too large"},
      {R"({"type": "ConfigCharacter", "mass": 0})", "at /mass: must be above 0"},
      {R"({"type": "ConfigCharacter", "slideDelay": -1})", "at /slideDelay: must be at least 0"},
  };
  for (const Case& c : cases) {
    // The loader is called directly and the game is never started, so the one file is enough and
    // no level has to exist.
    game_test::TempAssets assets;
    assets.Write("Configs/Bad", c.text);
    game_test::TestGame game(assets.root());
    game.scene.log().SetEchoToStderr(false);
    EXPECT_EQ(game.scene.Module<engine::Resources>().LoadAsset<ConfigCharacter>("Configs/Bad"),
              nullptr)
        << c.text;
    EXPECT_EQ(game.log.Errors(std::string("Configs/Bad.json ") + c.error), 1) << c.text;
  }
}

TEST(CharacterLoad, AMissingConfigurationStopsTheLoadBeforeConfiguring) {
  game_test::TempAssets assets;
  std::filesystem::copy(
      game_test::RepoAssets(), assets.root(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  assets.Write("Prefabs/Levels/Level_1F", character_test::FlatLevel(""));
  // Has to follow the copy, which would otherwise bring the file back.
  assets.Remove("Configs/CharacterConfig");
  game_test::TestGame game(assets.root());
  game.scene.log().SetEchoToStderr(false);
  game.Start();
  EXPECT_EQ(game.log.Errors("Configs/CharacterConfig = NULL"), 1);
  CharacterView* c = game.scene.Find("Player_stickman")->GetComponent<CharacterView>();
  // The shipped configuration would give 9; the 0 shows that the character was created but Init
  // never reached it.
  EXPECT_FLOAT_EQ(c->MaxSpeed(), 0);
  EXPECT_EQ(game.scene.Find("CordSolver"), nullptr) << "the stage load ended there";
}

}  // namespace
