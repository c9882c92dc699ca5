// Whole stages, headless, through the real start-up: small courses built
// from the shipped course pieces, played by the stage's own character.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "character/course/course_json.h"
#include "character/course/course_run.h"
#include "character/move_component.h"
#include "level/treasure_view.h"
#include "platform/settings/settings.h"
#include "platform/tween/tween.h"

namespace {

using course_test::CourseAssets;
using course_test::CourseGame;
using course_test::CourseRun;
using course_test::ForwardCourse;
using course_test::PlaceIn;
using course_test::SlideCourse;
using course_test::TurnCourse;
using engine::Vec3;
using Quillfen::SorbSDK::ProgressionEvent;

// The first call builds all four courses, whichever is asked for, and later calls reuse them. Each
// one takes the place of the Level_1F template. A name that is not matched below gets the forward
// course.
const CourseAssets& Assets(const std::string& which) {
  static const CourseAssets forward({{"Prefabs/Levels/Level_1F", ForwardCourse()}});
  static const CourseAssets left({{"Prefabs/Levels/Level_1F", TurnCourse(-1)}});
  static const CourseAssets right({{"Prefabs/Levels/Level_1F", TurnCourse(1)}});
  static const CourseAssets slide({{"Prefabs/Levels/Level_1F", SlideCourse()}});
  if (which == "left") return left;
  if (which == "right") return right;
  if (which == "slide") return slide;
  return forward;
}

// Tells whether the bounds overlap, not whether one collider contains the other: a partial overlap
// is enough, and the exact shapes are not compared.
bool Inside(engine::Collider& a, engine::Collider& b) {
  return a.bounds().Intersects(b.bounds());
}

TEST(ForwardGap, AHitSwingsOverTheGapLandsOnTheCentreLineAndRecoilsTheRope) {
  CourseGame game(Assets("forward"));
  CourseRun run(game);
  // The test throws the whip itself; left on, the script would throw at its own fraction of the
  // window before the checks below were in place.
  run.script.whip = false;
  CharacterView& c = run.character();
  engine::Transform& pivot = game.Part("Gap/Pivot");
  engine::Transform& target = game.Part("Gap/Anchor/Target");
  engine::Transform& landing = game.Part("Landing");
  auto& window = game.PartComponent<engine::BoxCollider>("Gap/Anchor/WhipStart");

  run.Start();
  // Into the whip-start volume: the target is offered; whip as asked.
  ASSERT_TRUE(run.RunUntil(
      [&] {
        // Being far enough into the window is not enough by itself: the character must also be
        // running and have been offered this gap's target, or the whip would be a miss.
        return c.CharacterState() == ECharacterState::Run && c.ropePointToMove.Get() == &target &&
               PlaceIn(window, c.transform().position()).along > 0.3f;
      },
      5));
  c.Whip(ERopeWrapDirection::Up);
  ASSERT_EQ(c.CharacterState(), ECharacterState::Jump);

  // OnWhip: the rope's end flies to child 0 and then along the wrap path.
  engine::Rigidbody& end = *run.rope().ropeEndView->rb;
  // The rope's end turning kinematic is the sign that the throw has begun, so the time taken next
  // is the moment of the throw to within a frame.
  ASSERT_TRUE(run.RunUntil([&] { return end.isKinematic(); }, 1)) << "no hit throw";
  const double thrown = run.now();
  // The last child of the target is where the wrap path ends.
  const Vec3 pathEnd = target.GetChild(target.childCount() - 1)->position();
  // Waits 0.65 s in all: both legs of the flight and a margin of 0.05 s, which is three frames.
  run.Run(0.1f + 0.5f + 0.05f);
  EXPECT_LT(glm::length(end.transform().position() - pathEnd), 0.05f);

  // The swing: on the pivot, pins on the anchor, until the pivot has turned.
  bool swung = false;
  // These add up over frames: one pin held for ten frames counts ten times. Only zero or more than
  // zero means anything here.
  int pinsOnAnchor = 0, pinsElsewhere = 0;
  engine::Transform& anchor = game.Part("Gap/Anchor");
  // Runs after each tick, so it sees the state that frame ended in. It is set only after the
  // throw, so pins held earlier are not counted.
  run.everyFrame = [&] {
    if (c.transform().parent() == &pivot) swung = true;
    if (engine::Rope* actor = run.rope().rope.Get()) {
      for (const auto& batch : actor->pinConstraints().batches()) {
        for (int i = 0; i < batch->activeConstraintCount(); ++i) {
          // A pin whose collider cannot be found counts as elsewhere, so it fails the test rather
          // than being passed over.
          engine::Collider* on = game.scene().Module<engine::PhysicsWorld>().FindCollider(
              batch->constraint(i).collider);
          (on && on->transform().IsChildOf(anchor) ? pinsOnAnchor : pinsElsewhere)++;
        }
      }
    }
  };
  // The character is off the pivot before the swing as well as after it, so the flag is needed to
  // tell landing from not having started.
  ASSERT_TRUE(run.RunUntil([&] { return swung && c.transform().parent() != &pivot; }, 3))
      << "never swung";
  const double landed = run.now();
  // TimeOf returns -1 for an event that was not sent. As the throw happens after time 0, the bound
  // lies above -1, and a missing dispatch fails here too.
  EXPECT_GT(run.TimeOf("EGlobal.JumpForwardCameraEnable"), thrown - 1);
  EXPECT_GT(pinsOnAnchor, 0) << "the rope never caught the anchor";
  EXPECT_EQ(pinsElsewhere, 0);
  // Multiplying by the inverse of the expected rotation leaves only the difference between the
  // two, so an angle near 0 means the pivot stands at -65 degrees about x.
  EXPECT_NEAR(glm::degrees(
                  glm::angle(pivot.localRotation() * glm::inverse(engine::Euler(Vec3(-65, 0, 0))))),
              0, 0.01f);

  // The landing frame: on the centre line, thrown along its forward at 12.
  EXPECT_NEAR(landing.InverseTransformPoint(c.transform().position()).x, 0, 1e-3f);
  // Compares whole vectors, so a wrong direction fails as surely as a wrong speed.
  EXPECT_LT(glm::length(c.RB()->velocity() - c.transform().forward() * 12.0f), 1e-3f);
  // For a unit vector a y of 0.85 is about 58 degrees above the horizon. The pivot's own 65
  // degrees would give about 0.91, which leaves some room.
  EXPECT_GT(c.transform().forward().y, 0.85f) << "pitched back like a pendulum at its forward end";
  // The drive must stay off until the character is upright again; it is checked once more after
  // JumpEnd.
  EXPECT_FALSE(c.GetComponent<MoveComponent>()->enabled());

  // Straightened in 0.5 s, then JumpEnd: every pin dropped, the drive back.
  ASSERT_TRUE(run.RunUntil([&] { return run.Count("EGlobal.SecondaryCamerasDisable") >= 2; }, 1));
  // Index 1 is the second dispatch, since the start of the run has already sent one.
  const double ended = run.TimeOf("EGlobal.SecondaryCamerasDisable", 1);
  // The tolerance is one and a half frames, 0.025 s, because both times can only fall on whole
  // frames.
  EXPECT_NEAR(ended - landed, 0.5, 1.5 / 60);
  EXPECT_EQ(c.CharacterState(), ECharacterState::Run);
  EXPECT_EQ(run.Pins(), 0);
  EXPECT_TRUE(c.GetComponent<MoveComponent>()->enabled());
  EXPECT_NEAR(c.transform().forward().y, 0, 1e-3f);

  // The rope is coiled at the hand 0.2 s later, not before.
  engine::Transform& holder = *run.rope().ClosePositionHolder();
  // The two waits are counted from the end of the jump, not from now, so the checks at 0.15 s and
  // 0.25 s stand on either side of the expected 0.2 s.
  run.RunUntil([&] { return run.now() >= ended + 0.15; }, 1);
  EXPECT_NE(holder.parent(), c.RopeAttachmentTransform());
  run.RunUntil([&] { return run.now() >= ended + 0.25; }, 1);
  EXPECT_EQ(holder.parent(), c.RopeAttachmentTransform());

  // Down on the landing platform and on to the finish.
  run.script.whip = true;
  // The window just played by hand is unknown to the script, but it now lies behind the character,
  // so the script does not whip in it again.
  ASSERT_TRUE(run.RunUntil([&] { return run.Over(); }, 10));
  EXPECT_EQ(c.CharacterState(), ECharacterState::Dance);
  EXPECT_EQ(game.game.log.Errors(), 0);
}

// Both corners: the quarter turn comes out facing the new way, 2 up, on the
// landing platform's centre line at 10 units/s; on the way the swinging
// character dips through the death volume under the corner unharmed.
TEST(Corner, AHitTurnsAQuarterAndComesOutFacingTheNewDirection) {
  // The right corner mirrors the left, so one body serves both, with the side as the sign of the
  // new forward direction. Each side gets its own game.
  for (int side : {-1, 1}) {
    SCOPED_TRACE(side < 0 ? "left" : "right");
    CourseGame game(Assets(side < 0 ? "left" : "right"));
    CourseRun run(game);
    CharacterView& c = run.character();
    engine::Transform& pivot = game.Part("Corner/Pivot");
    engine::Transform& landing = game.Part("Landing");
    engine::Collider& deathVolume = game.PartComponent<engine::Collider>("Corner/Gap");
    engine::Transform& post = game.Part("Corner/Anchor/Post");
    int pinsOnPost = 0;
    bool dippedIntoDeath = false, swung = false;
    float entryHeight = 0, lastHeight = 0;
    run.everyFrame = [&] {
      // Keeps the height of the latest frame before the swing. By the first frame seen on the
      // pivot the character may already have moved with it, so that frame's height would be too
      // late as the entry height.
      if (c.transform().parent() != &pivot && !swung) lastHeight = c.transform().position().y;
      if (c.transform().parent() == &pivot) {
        // Taken once, on the first frame on the pivot, before the flag below is set.
        if (!swung) entryHeight = lastHeight;
        swung = true;
        // Kept once true: the dip need only show in one frame of the swing.
        dippedIntoDeath |= Inside(*c.GetComponent<engine::CapsuleCollider>(), deathVolume);
        for (const auto& batch : run.rope().rope->pinConstraints().batches())
          for (int i = 0; i < batch->activeConstraintCount(); ++i)
            if (game.scene().Module<engine::PhysicsWorld>().FindCollider(
                    batch->constraint(i).collider) ==
                post.gameObject().GetComponent<engine::Collider>())
              ++pinsOnPost;
      }
    };
    run.Start();
    ASSERT_TRUE(run.RunUntil([&] { return swung && c.transform().parent() != &pivot; }, 8))
        << "never swung";
    EXPECT_EQ(
        run.Count(side < 0 ? "EGlobal.JumpLeftCameraEnable" : "EGlobal.JumpRightCameraEnable"), 1);
    // A left turn gives (-1, 0, 0) and a right turn (1, 0, 0), since the run first heads along z.
    const Vec3 newForward(side, 0, 0);
    EXPECT_LT(glm::length(c.transform().forward() - newForward), 1e-3f);
    EXPECT_NEAR(landing.InverseTransformPoint(c.transform().position()).x, 0, 1e-3f);
    // The height is measured against the entry to the swing, not against the ground, so it holds
    // whatever height the runner came in at.
    EXPECT_NEAR(c.transform().position().y, entryHeight + 2, 0.05f);
    EXPECT_LT(glm::length(c.RB()->velocity() - newForward * 10.0f), 1e-3f);
    // Landed at once: JumpEnd in the same frame, the drive back on.
    EXPECT_EQ(c.CharacterState(), ECharacterState::Run);
    EXPECT_EQ(run.Count("EGlobal.SecondaryCamerasDisable"), 2);  // the start's and the landing's
    EXPECT_TRUE(c.GetComponent<MoveComponent>()->enabled());
    // Without this the survival of the swing would prove nothing, because the character might
    // never have met the volume.
    EXPECT_TRUE(dippedIntoDeath) << "the swing should pass through the corner's death volume";
    EXPECT_GT(pinsOnPost, 0) << "the rope never caught the post";
    ASSERT_TRUE(run.RunUntil([&] { return run.Over(); }, 10));
    EXPECT_EQ(c.CharacterState(), ECharacterState::Dance) << "reached the finish along the new way";
    EXPECT_EQ(game.game.log.Errors(), 0);
  }
}

// A whip that cannot hit is a miss: nothing is pinned, the rope is coiled
// 0.4 s after the throw, and the runner falls into the gap and loses.
TEST(ForwardGap, AMissPinsNothingAndFallsIntoTheGap) {
  struct Case {
    const char* what;
    ERopeWrapDirection direction;
    bool inWindow;  // whip inside the whip-start volume, or before it (no target)
  };
  // None is not thrown at all; it marks the case that skips the whip and goes straight to the
  // fall.
  for (const Case& k : {Case{"a whip in the wrong direction", ERopeWrapDirection::Left, true},
                        Case{"a whip with no target", ERopeWrapDirection::Up, false},
                        Case{"no whip at all", ERopeWrapDirection::None, false}}) {
    SCOPED_TRACE(k.what);
    CourseGame game(Assets("forward"));
    CourseRun run(game);
    run.script.whip = false;
    CharacterView& c = run.character();
    auto& window = game.PartComponent<engine::BoxCollider>("Gap/Anchor/WhipStart");
    int pins = 0;
    // Summed over every frame, so that even a pin held for a single frame makes the total differ
    // from 0.
    run.everyFrame = [&] { pins += run.Pins(); };
    run.Start();
    ASSERT_TRUE(run.RunUntil([&] { return c.CharacterState() == ECharacterState::Run; }, 2));
    if (k.direction != ERopeWrapDirection::None) {
      ASSERT_TRUE(run.RunUntil(
          [&] {
            const auto p = PlaceIn(window, c.transform().position());
            // Before the window means less than 3 units short of its near face. Frames are short
            // enough to stop there: even at 9 units/s a step is 0.15 units, so the throw would
            // come at about 2.85 units, still outside.
            return c.CharacterState() == ECharacterState::Run &&
                   (k.inWindow ? p.along > 0.3f : p.before < 3);
          },
          5));
      // Makes sure the case is set up as named: a target is on offer inside the window and none
      // before it.
      EXPECT_EQ(c.ropePointToMove.Get() != nullptr, k.inWindow);
      c.Whip(k.direction);
      // A hit goes to Jump instead, so the state alone already tells a miss at the moment of the
      // whip.
      EXPECT_EQ(c.CharacterState(), ECharacterState::Whip);
      // The throw, then the coil 0.4 s later.
      ASSERT_TRUE(run.RunUntil([&] { return static_cast<bool>(c.ropeCloseCoroutine); }, 1))
          << "no miss throw";
      const double thrown = run.now();
      engine::Transform& holder = *run.rope().ClosePositionHolder();
      // The result is not checked here: if the rope is not coiled within 1 s, the time check below
      // fails, as it expects about 0.4 s.
      run.RunUntil([&] { return holder.parent() == c.RopeAttachmentTransform(); }, 1);
      EXPECT_NEAR(run.now() - thrown, 0.4, 1.5 / 60);
    }
    ASSERT_TRUE(run.RunUntil([&] { return run.Over(); }, 6));
    EXPECT_EQ(c.CharacterState(), ECharacterState::Dead);
    EXPECT_EQ(pins, 0);
    EXPECT_TRUE(game.PartComponent<engine::Collider>("Gap/JumpVolume").enabled())
        << "the jump volume stays armed";
    const double lost = run.TimeOf("EGlobal.Lose");
    // TimeOf gives -1 when the event was not sent, which would make the delay below meaningless.
    ASSERT_GE(lost, 0);
    EXPECT_EQ(run.Count("EGlobal.Lose"), 1);
    // The level number reported is 1 although the stored level is 0, so reports count from one and
    // the store from zero.
    EXPECT_EQ(run.analytics.back(), std::make_pair(ProgressionEvent::Failed, 1));
    EXPECT_EQ(run.haptics.back(), engine::HapticKind::Failure);
    // Long enough for the pop-up, expected 1 s after the loss, to have been sent.
    run.Run(1.2f);
    EXPECT_NEAR(run.TimeOf("EGlobal.UILosePopUpShow") - lost, 1.0, 1.5 / 60);
    EXPECT_EQ(game.game.settingsStore->stored().at("level"), 0) << "a loss keeps the level";
  }
}

// A slide into the tunnel's volume lasts until the volume is left, however
// much longer than the slide's own length that is; upright, the beam kills.
TEST(SlideTunnel, ASlideIsHeldThroughTheTunnelAndARunnerHitsTheBeam) {
  {
    SCOPED_TRACE("sliding in");
    CourseGame game(Assets("slide"));
    CourseRun run(game);
    // The script would wait until 2.5 units before the volume. The slide here has to begin
    // earlier, so that it would run out inside the tunnel if nothing held it.
    run.script.slide = false;
    CharacterView& c = run.character();
    auto& volume = game.PartComponent<engine::BoxCollider>("Tunnel/SlideVolume");
    run.Start();
    // Slide 4.5 units before the volume: 0.5 s before it, 1.2 s before leaving it.
    ASSERT_TRUE(run.RunUntil(
        [&] {
          return c.CharacterState() == ECharacterState::Run &&
                 PlaceIn(volume, c.transform().position()).before < 4.5f;
        },
        6));
    c.Slide();
    const double slid = run.now();
    ASSERT_EQ(c.CharacterState(), ECharacterState::Slide);
    // The first flag starts true and is cleared by any frame inside in another state. It would
    // also stay true if the volume were never entered, which is why being inside is recorded
    // separately.
    bool slidThroughout = true, wasInside = false, leftRunning = false;
    run.everyFrame = [&] {
      const auto p = PlaceIn(volume, c.transform().position());
      const bool inside = p.along >= 0 && p.along <= 1;
      if (inside) {
        wasInside = true;
        slidThroughout &= c.CharacterState() == ECharacterState::Slide;
      }
      // Looks only from 5 percent past the far face, so the character has time to leave the volume
      // and change state. Once seen running, the answer is kept.
      if (wasInside && p.along > 1.05f && !leftRunning)
        leftRunning = c.CharacterState() == ECharacterState::Run;
    };
    // Stopping at 1.1 leaves the stretch from 1.05 to 1.1 of the volume's length in which the
    // return to running can be seen.
    ASSERT_TRUE(
        run.RunUntil([&] { return PlaceIn(volume, c.transform().position()).along > 1.1f; }, 3));
    EXPECT_TRUE(wasInside);
    EXPECT_TRUE(slidThroughout);
    // Ties the check to the character's own setting, so it still asks for a slide longer than the
    // normal one if that setting changes.
    EXPECT_GT(run.now() - slid, c.slideDelay + 0.2f) << "held past the slide's own length";
    EXPECT_TRUE(leftRunning) << "made to run when it left the volume";
    EXPECT_EQ(run.Count("EGlobal.SlideCameraEnable"), 1);
    EXPECT_EQ(run.Count("EGlobal.Lose"), 0);
    ASSERT_TRUE(run.RunUntil([&] { return run.Over(); }, 6));
    EXPECT_EQ(c.CharacterState(), ECharacterState::Dance);
  }
  {
    // A fresh game, since the first half has already played its course to the finish.
    SCOPED_TRACE("running in");
    CourseGame game(Assets("slide"));
    CourseRun run(game);
    // With the script's slide off and none called by the test, the character meets the tunnel
    // upright.
    run.script.slide = false;
    CharacterView& c = run.character();
    run.Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Over(); }, 6));
    EXPECT_EQ(c.CharacterState(), ECharacterState::Dead);
    EXPECT_LT(glm::length(c.RB()->velocity()), 0.5f) << "stopped at the wall";
    // The tunnel piece is placed at z 30, so a smaller z means the character did not get through.
    EXPECT_LT(c.transform().position().z, 30.0f) << "stopped before the beam";
    EXPECT_EQ(run.Count("EGlobal.Lose"), 1);
    EXPECT_EQ(run.haptics.back(), engine::HapticKind::Failure);
  }
}

// The finish: the dance, the win and everything it records, the pop-up 2 s
// later, the chest open and the progress at exactly 1.
TEST(Finish, ReachingItWinsTheLevelAndOpensTheChest) {
  // The script's slide is left on here, so the runner passes the tunnel and reaches the finish
  // without help from the test.
  CourseGame game(Assets("slide"));
  CourseRun run(game);
  CharacterView& c = run.character();
  game_test::PayloadRecorder<float> reports;
  // Listening starts before the run, so the recorder holds the reports in order from the first to
  // the finishing one.
  game.game.dispatcher().AddListener(EGlobal::PlayerDistanceToFinishChange, &reports,
                                     &game_test::PayloadRecorder<float>::On);
  run.Start();
  ASSERT_TRUE(run.RunUntil([&] { return run.Over(); }, 12));
  ASSERT_EQ(c.CharacterState(), ECharacterState::Dance);
  const double won = run.TimeOf("EGlobal.Win");
  ASSERT_GE(won, 0);
  EXPECT_EQ(run.Count("EGlobal.Win"), 1);
  EXPECT_EQ(run.analytics.back(), std::make_pair(ProgressionEvent::Complete, 1));
  // The stored level moves from 0 to 1, while the report just above still names the level that was
  // played, 1.
  EXPECT_EQ(game.game.settingsStore->stored().at("level"), 1);
  EXPECT_EQ(run.haptics.back(), engine::HapticKind::Success);
  // Checked on the frame the run ends, before the wait below gives the confetti time to stop.
  EXPECT_TRUE(game.PartComponent<engine::ParticleSystem>("Finish/Confetti").isEmitting());
  // Covers the 2 s until the pop-up with 0.2 s to spare, and gives the chest time to reach its
  // open state.
  run.Run(2.2f);
  EXPECT_NEAR(run.TimeOf("EGlobal.UIWinPopUpShow") - won, 2.0, 1.5 / 60);
  auto& chest = game.PartComponent<TreasureView>("Finish/Chest");
  EXPECT_EQ(chest.animator->currentStateName(), "Open");
  // Taking the last element of an empty list is undefined, so the test stops here if nothing was
  // reported.
  ASSERT_FALSE(reports.values.empty());
  EXPECT_EQ(reports.values.back(), 1.0f) << "the finishing pass reports exactly 1";
  EXPECT_EQ(game.game.log.Errors(), 0);
  game.game.dispatcher().RemoveListener(EGlobal::PlayerDistanceToFinishChange, &reports,
                                        &game_test::PayloadRecorder<float>::On);
}

}  // namespace
