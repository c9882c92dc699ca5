// The anchor's cue on a shipped level: the whip-start volume's anchor pulses
// while the runner in it can still throw, and is drawn exactly as before
// once the window is gone.
#include <gtest/gtest.h>

#include <vector>

#include "character/character_view.h"
#include "character/course/whip_start_trigger_view.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "support/game_fixture.h"

namespace {

TEST(AnchorCue, TheAnchorPulsesWhileTheRunnerInItsVolumeCanThrow) {
  game_test::TestGame game;
  game.scene.log().SetEchoToStderr(false);
  game.Start(/*debug=*/true, ELevels::Level_3F);

  // The course's first whip-start volume and its anchor's knob.
  WhipStartTriggerView* first = nullptr;
  game.scene.ForEachObject([&](engine::GameObject& object) {
    if (!first) first = object.GetComponent<WhipStartTriggerView>();
  });
  ASSERT_NE(first, nullptr);
  engine::Transform* knob = first->cue.Get();
  ASSERT_NE(knob, nullptr) << "the shipped anchors name their cue";
  const engine::MeshRenderer* glow = knob->gameObject().GetComponent<engine::MeshRenderer>();
  ASSERT_NE(glow, nullptr);
  const engine::Color drawn = glow->emission;
  const engine::Vec3 size = knob->localScale();

  engine::GameObject* runner = game.scene.Find("Player_stickman");
  ASSERT_NE(runner, nullptr);
  CharacterView& character = *runner->GetComponent<CharacterView>();
  game.scene.Module<engine::Input>().QueueSwipe(0, engine::SwipeDirection::Up);  // the run starts

  // Until the runner reaches the volume, nothing shows; inside, while it may
  // throw, the cue is lit and swells and glows over its pulses; once it has
  // left, the knob is as it was drawn.
  bool entered = false, swelled = false, glowed = false;
  for (int frame = 0; frame < 600; ++frame) {
    game.Tick();
    const bool holds = character.ropePointToMove.Get() == first->ropePointToMove.Get() &&
                       character.CharacterState() == ECharacterState::Run;
    if (holds) {
      entered = true;
      EXPECT_TRUE(first->cueLit()) << "frame " << frame;
      swelled = swelled || knob->localScale().x > size.x * 1.2f;
      glowed = glowed || glow->emission.r > drawn.r + 0.1f;
    } else if (!entered) {
      EXPECT_FALSE(first->cueLit()) << "frame " << frame;
      EXPECT_EQ(glow->emission, drawn);
    }
    if (entered && !holds && character.ropePointToMove.Get() == nullptr) break;
  }
  ASSERT_TRUE(entered) << "the runner never reached the first volume";
  EXPECT_TRUE(swelled);
  EXPECT_TRUE(glowed);
  game.Tick();
  EXPECT_FALSE(first->cueLit());
  EXPECT_EQ(glow->emission, drawn);
  EXPECT_EQ(knob->localScale(), size);
}

}  // namespace
