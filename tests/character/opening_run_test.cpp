// The start of every run, on the shipped character and its clips: EGlobal.Start
// sets it running straight at its speed and makes it throw the opening upward
// whip; with no target that is a miss towards its upward miss point, and the
// rope is coiled again 0.4 s after the throw.
#include <gtest/gtest.h>

#include "character/character_stage.h"
#include "core/e_global.h"

namespace {

using engine::Vec3;

TEST(OpeningRun, RunsStraightAtItsSpeedAndMissesTheOpeningWhipUpwards) {
  character_test::Stage stage;
  CharacterView& c = *stage.character;
  stage.Run(0.5f);
  const Vec3 start = c.transform().position();
  const engine::Quat heading = c.transform().rotation();
  ASSERT_EQ(c.CharacterState(), ECharacterState::Idle);

  const double started = stage.Now();
  stage.game.dispatcher().Dispatch(EGlobal::Start);
  EXPECT_EQ(stage.game.Dispatched("EGlobal.SecondaryCamerasDisable"), 1);
  EXPECT_EQ(c.CharacterState(), ECharacterState::Whip) << "the opening whip, a miss";
  EXPECT_EQ(c.selfRopeWrapDirection, ERopeWrapDirection::Up);
  EXPECT_TRUE(stage.RopeOpen());

  double thrown = -1, coiled = -1, running = -1, struck = -1;
  Vec3 missPoint(0), struckAt(0);
  while (stage.Now() - started < 1.5) {
    stage.game.Tick(1, 1.0f / 60);
    const double t = stage.Now() - started;
    if (thrown < 0 && c.ropeCloseCoroutine) {
      thrown = t;  // OnWhip came from the whip clip this frame
      missPoint = c.transform().TransformPoint(c.wrongUpPosition);
    }
    if (thrown >= 0 && coiled < 0 && stage.RopeCoiled()) coiled = t;
    if (running < 0 && c.CharacterState() == ECharacterState::Run) running = t;
    const auto hits = stage.Effects("Hit_FX");
    if (struck < 0 && !hits.empty()) {
      struck = t;
      struckAt = hits[0]->transform().position();
      EXPECT_EQ(hits.size(), 1u);
    }
    if (t > 0.25) {
      // Full speed within a quarter second, held exactly, straight ahead.
      EXPECT_NEAR(c.RB()->velocity().z, c.MaxSpeed(), 1e-3) << "at " << t;
      EXPECT_NEAR(c.transform().position().x, start.x, 1e-3) << "at " << t;
    }
  }
  ASSERT_GT(thrown, 0.15) << "thrown by the clip's event, a moment after the start";
  EXPECT_LT(thrown, 0.45);
  EXPECT_NEAR(coiled - thrown, CharacterView::kMissRopeCloseSeconds, 1.5 / 60);
  EXPECT_GT(running, thrown) << "WhipEnd at the clip's end brings it back to Run";
  EXPECT_LT(running, 0.9);

  // The end's flight to the miss point takes 0.1 s; it strikes there.
  EXPECT_NEAR(struck - thrown, 0.1, 1.5 / 60);
  EXPECT_LT(glm::length(struckAt - missPoint), 1e-3f);
  EXPECT_LT(engine::AngleBetween(c.transform().rotation(), heading), 0.1f);
  EXPECT_GT(c.transform().position().z - start.z, 1.3 * c.MaxSpeed() - 1.0);
  EXPECT_EQ(stage.game.log.Errors(), 0);
}

// A miss asks for "Whip" and "Run" in one frame: the run clip comes back at the
// whip clip's end, and no "Run" is left over to cut the next clip short.
TEST(OpeningRun, AfterTheMissTheNextSlidePlaysUntilTheCharacterStandsUp) {
  character_test::Stage stage;
  CharacterView& c = *stage.character;
  stage.game.dispatcher().Dispatch(EGlobal::Start);
  stage.Run(1.0f);
  ASSERT_EQ(c.CharacterState(), ECharacterState::Run);
  EXPECT_EQ(c.animator->currentStateName(), "Run");
  EXPECT_FALSE(c.animator->IsTriggerSet("Run"));
  c.Slide();
  stage.Run(0.3f);
  EXPECT_EQ(c.animator->currentStateName(), "Slide");
  stage.Run(0.3f);
  EXPECT_EQ(c.animator->currentStateName(), "Slide") << "still sliding before the stand-up";
  stage.Run(0.6f);
  EXPECT_EQ(c.CharacterState(), ECharacterState::Run);
  EXPECT_EQ(c.animator->currentStateName(), "Run");
}

}  // namespace
