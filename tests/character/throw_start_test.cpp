// The figure answers a swipe at once: two frames after a whip its throwing
// hand is well away from where running would have it, while the crack
// (OnWhip) keeps its moment in the clip.
#include <gtest/gtest.h>

#include <vector>

#include "character/character_stage.h"
#include "core/e_global.h"

namespace {

using engine::Vec3;

/// The throwing hand in the runner's own frame, seen from behind: sideways and up.
engine::Vec2 HandAsSeen(CharacterView& c) {
  const Vec3 local = c.transform().InverseTransformPoint(c.RopeAttachmentTransform()->position());
  return {local.x, local.y};
}

/// The hand as seen over the two frames after 2 s of running (0.5 s
/// standing, then the run's start), whipping up at that moment or not.
std::vector<engine::Vec2> HandAfter(bool whip, double* crack = nullptr) {
  character_test::Stage stage;
  stage.Run(0.5f);
  stage.game.dispatcher().Dispatch(EGlobal::Start);
  stage.Run(1.5f);  // the opening whip is over: running
  EXPECT_EQ(stage.character->CharacterState(), ECharacterState::Run);
  if (whip) stage.character->Whip(ERopeWrapDirection::Up);
  const double whipped = stage.Now();
  std::vector<engine::Vec2> seen;
  for (int frame = 1; frame <= 2; ++frame) {
    stage.game.Tick(1);
    seen.push_back(HandAsSeen(*stage.character));
  }
  if (crack) {
    while (!stage.character->ropeCloseCoroutine && stage.Now() - whipped < 1) stage.game.Tick(1);
    *crack = (stage.Now() - whipped) * stage.character->AnimSpeed();
  }
  return seen;
}

TEST(ThrowStart, TheThrowingArmMovesWithinTwoFramesOfTheWhip) {
  const std::vector<engine::Vec2> running = HandAfter(false);
  double crack = 0;
  const std::vector<engine::Vec2> throwing = HandAfter(true, &crack);
  EXPECT_GT(glm::length(throwing[1] - running[1]), 0.35f)
      << "two frames after the swipe the hand is still where running has it";
  // The crack stays where the clip puts it: 0.26 s of the clip after the whip.
  EXPECT_NEAR(crack, 0.26, 1.5 / 60);
}

}  // namespace
