#include "input/player_controller_view.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "character/move_component.h"
#include "core/e_input.h"
#include "input/controller_game.h"
#include "platform/input/input.h"

namespace input_test {
namespace {

constexpr std::array<EGlobal, 4> kSwipes = {EGlobal::SwipeUp, EGlobal::SwipeDown,
                                            EGlobal::SwipeLeft, EGlobal::SwipeRight};

// Which of the four swipes (in kSwipes order) act, told by the tutorial step
// each acting swipe reports.
std::array<bool, 4> ActingSwipes(ControllerGame& g) {
  std::array<bool, 4> acting{};
  for (size_t i = 0; i < kSwipes.size(); ++i) {
    const int before = g.Count("TutorialStepPass");
    g.Dispatch(kSwipes[i]);
    const int passed = g.Count("TutorialStepPass") - before;
    EXPECT_LE(passed, 1) << "swipe " << i << " acted more than once";
    acting[i] = passed == 1;
  }
  return acting;
}

TEST(PlayerController, NothingActsBeforeTheFirstSwipeUp) {
  ControllerGame g;
  ASSERT_NE(g.controller(), nullptr);
  for (EGlobal swipe : {EGlobal::SwipeDown, EGlobal::SwipeLeft, EGlobal::SwipeRight}) {
    g.Dispatch(swipe);
  }
  g.game.Tick(30);
  EXPECT_EQ(g.state(), ECharacterState::Idle);
  EXPECT_EQ(g.Count("TutorialStepPass"), 0);
  EXPECT_EQ(g.Count("Start"), 0);
  EXPECT_TRUE(g.starts.empty());
}

// Through a real touch: the platform's swipe reaches the controller by the
// tracker and the swipe service.
TEST(PlayerController, TheFirstSwipeUpStartsTheRunOnceAndIsNotAlsoAWhip) {
  ControllerGame g;
  g.game.scene.Module<engine::Input>().QueueSwipe(0, engine::SwipeDirection::Up);
  g.game.Tick(engine::ScriptedSwipe::Frames(engine::ScriptedSwipe::kNominalFrameSeconds) + 1);
  EXPECT_EQ(g.Count("SwipeUp"), 1);
  EXPECT_EQ(g.Count("Start"), 1);
  EXPECT_EQ(g.starts, std::vector<int32_t>{1});  // one-based: no level won yet
  EXPECT_EQ(g.Count("TutorialStepPass"), 0);     // the opening whip is the character's own
  EXPECT_NE(g.state(), ECharacterState::Idle);

  // The run has started: later swipes up whip, and start nothing again.
  g.Dispatch(EGlobal::SwipeUp);
  EXPECT_EQ(g.Count("TutorialStepPass"), 1);
  EXPECT_EQ(g.Count("Start"), 1);
  EXPECT_EQ(g.starts.size(), 1u);
}

// A runner that fell off its start (or danced) before the first swipe has
// its result: the swipe up reports no level start after the failure and
// does not set the body running again.
TEST(PlayerController, AFirstSwipeUpAfterTheResultStartsNothing) {
  struct Case {
    const char* what;
    void (*finish)(ControllerGame&);
    ECharacterState state;
  };
  const Case cases[] = {
      {"fallen",
       [](ControllerGame& g) {
         g.character().FallDeath();
         g.Dispatch(EGlobal::Lose);
       },
       ECharacterState::Dead},
      {"dancing",
       [](ControllerGame& g) {
         g.character().Dance();
         g.Dispatch(EGlobal::Win);
       },
       ECharacterState::Dance},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControllerGame g;
    c.finish(g);
    g.game.scene.Module<engine::Input>().QueueSwipe(0, engine::SwipeDirection::Up);
    g.game.Tick(engine::ScriptedSwipe::Frames(engine::ScriptedSwipe::kNominalFrameSeconds) + 30);
    EXPECT_EQ(g.Count("SwipeUp"), 1);
    EXPECT_EQ(g.Count("Start"), 0);
    EXPECT_TRUE(g.starts.empty());
    EXPECT_EQ(g.state(), c.state);
    EXPECT_FALSE(g.character().moveComponent->enabled());
  }
}

TEST(PlayerController, InputKeysGateTheSwipesAndRepeatHarmlessly) {
  struct Case {
    const char* what;
    bool beforeStart;  // the keys arrive before the first swipe up
    std::vector<EInput> keys;
    std::array<bool, 4> acting;  // up, down, left, right
  };
  const std::vector<Case> cases = {
      {"running, no key", false, {}, {true, true, true, true}},
      {"all off", false, {EInput::PlayerInputDisable}, {false, false, false, false}},
      {"off, then only up",
       false,
       {EInput::PlayerInputDisable, EInput::PlayerInputSwipUpEnable},
       {true, false, false, false}},
      {"off, then down twice",
       false,
       {EInput::PlayerInputDisable, EInput::PlayerInputSwipDownEnable,
        EInput::PlayerInputSwipDownEnable},
       {false, true, false, false}},
      {"off twice, then left and right",
       false,
       {EInput::PlayerInputDisable, EInput::PlayerInputDisable, EInput::PlayerInputSwipLeftEnable,
        EInput::PlayerInputSwipRightEnable},
       {false, false, true, true}},
      {"on twice",
       false,
       {EInput::PlayerInputEnable, EInput::PlayerInputEnable},
       {true, true, true, true}},
      {"off, then on",
       false,
       {EInput::PlayerInputDisable, EInput::PlayerInputEnable},
       {true, true, true, true}},
      // Keys before the start take effect, but the first swipe up still starts
      // the run, and starting switches all four on.
      {"off before the start", true, {EInput::PlayerInputDisable}, {true, true, true, true}},
      {"one on before the start",
       true,
       {EInput::PlayerInputSwipDownEnable},
       {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControllerGame g;
    if (c.beforeStart) {
      for (EInput key : c.keys) g.Dispatch(key);
    }
    g.Dispatch(EGlobal::SwipeUp);
    ASSERT_EQ(g.Count("Start"), 1);
    if (!c.beforeStart) {
      for (EInput key : c.keys) g.Dispatch(key);
    }
    EXPECT_EQ(ActingSwipes(g), c.acting);
  }
}

TEST(PlayerController, SwipedActionsReachTheCharacterAndRefusedOnesStillPassTheStep) {
  ControllerGame g;
  g.Dispatch(EGlobal::SwipeUp);
  // The opening whip found no target: a miss, busy until its clip ends.
  ASSERT_EQ(g.state(), ECharacterState::Whip);
  g.Dispatch(EGlobal::SwipeDown);
  EXPECT_EQ(g.state(), ECharacterState::Whip);  // refused ...
  EXPECT_EQ(g.Count("TutorialStepPass"), 1);    // ... and still a step

  ASSERT_TRUE(g.RunUntil([&] { return g.state() == ECharacterState::Run; }));
  g.Dispatch(EGlobal::SwipeDown);
  EXPECT_EQ(g.state(), ECharacterState::Slide);
  EXPECT_EQ(g.Count("TutorialStepPass"), 2);

  ASSERT_TRUE(g.RunUntil([&] { return g.state() == ECharacterState::Run; }));
  g.Dispatch(EGlobal::SwipeLeft);
  EXPECT_EQ(g.state(), ECharacterState::Whip);
  EXPECT_EQ(g.character().selfRopeWrapDirection, ERopeWrapDirection::Left);
  EXPECT_EQ(g.Count("TutorialStepPass"), 3);

  // Gated off, a swipe neither reaches the character nor counts as a step.
  ASSERT_TRUE(g.RunUntil([&] { return g.state() == ECharacterState::Run; }));
  g.Dispatch(EInput::PlayerInputDisable);
  g.Dispatch(EGlobal::SwipeDown);
  EXPECT_EQ(g.state(), ECharacterState::Run);
  EXPECT_EQ(g.Count("TutorialStepPass"), 3);
}

// A swipe the character is too busy for (a miss's rope still out, a throw
// under way) shows "not now"; one it acts on does not; what acts is as before.
TEST(PlayerController, ASwipeTheCharacterIsTooBusyForShowsNotNow) {
  ControllerGame g;
  PlayerControllerView& controller = *g.controller();
  ASSERT_TRUE(controller.notNowParticles) << "the character's template has its puff";
  g.Dispatch(EGlobal::SwipeUp);  // the start; its opening whip misses
  ASSERT_EQ(g.state(), ECharacterState::Whip);
  EXPECT_EQ(controller.notNowCount(), 0);  // the start is no refused swipe
  EXPECT_FALSE(controller.notNowParticles->isPlaying());

  g.Dispatch(EGlobal::SwipeLeft);
  EXPECT_EQ(g.state(), ECharacterState::Whip);  // still refused ...
  EXPECT_EQ(controller.notNowCount(), 1);       // ... and shown
  EXPECT_TRUE(controller.notNowParticles->isPlaying());
  EXPECT_EQ(g.Count("TutorialStepPass"), 1);

  ASSERT_TRUE(g.RunUntil([&] { return g.state() == ECharacterState::Run; }));
  g.Dispatch(EGlobal::SwipeDown);  // acted on: a slide, no cue
  EXPECT_EQ(g.state(), ECharacterState::Slide);
  EXPECT_EQ(controller.notNowCount(), 1);

  // Gated off by the tutorial's keys, a swipe is no refusal of the character's.
  ASSERT_TRUE(g.RunUntil([&] { return g.state() == ECharacterState::Run; }));
  g.Dispatch(EGlobal::SwipeRight);  // a miss: busy again
  ASSERT_EQ(g.state(), ECharacterState::Whip);
  g.Dispatch(EInput::PlayerInputDisable);
  g.Dispatch(EGlobal::SwipeUp);
  EXPECT_EQ(controller.notNowCount(), 1);
}

TEST(PlayerController, TheCharactersCallbacksPlayHapticsAndAskForTheSlideCamera) {
  ControllerGame g;
  g.Dispatch(EGlobal::SwipeUp);
  // The opening whip's throw calls back: one medium haptic.
  ASSERT_TRUE(g.RunUntil([&] { return g.haptics == 1; }));
  ASSERT_TRUE(g.RunUntil([&] { return g.state() == ECharacterState::Run; }));
  g.game.Tick(40);  // past the haptics lock-out

  // A slide where the character cannot stand asks for the slide shot.
  g.character().SetCantStand();
  g.Dispatch(EGlobal::SwipeDown);
  EXPECT_EQ(g.state(), ECharacterState::Slide);
  EXPECT_EQ(g.Count("PlayerSlide"), 1);
  EXPECT_EQ(g.haptics, 2);  // the slide's
}

TEST(PlayerController, AReloadDropsTheOldControllersListenersAndWaitsForANewStart) {
  ControllerGame g;
  engine::ioc::Dispatcher& d = g.game.dispatcher();
  const std::vector<engine::ioc::EventKey> keys = {EGlobal::SwipeUp,
                                                   EGlobal::SwipeDown,
                                                   EGlobal::SwipeLeft,
                                                   EGlobal::SwipeRight,
                                                   EInput::PlayerInputEnable,
                                                   EInput::PlayerInputDisable,
                                                   EInput::PlayerInputSwipUpEnable,
                                                   EInput::PlayerInputSwipDownEnable,
                                                   EInput::PlayerInputSwipLeftEnable,
                                                   EInput::PlayerInputSwipRightEnable};
  auto counts = [&] {
    std::vector<size_t> n;
    for (const auto& k : keys) n.push_back(d.listenerCount(k));
    return n;
  };
  const std::vector<size_t> waiting = counts();
  g.Dispatch(EGlobal::SwipeUp);
  EXPECT_NE(counts(), waiting);  // running: the swipe actions are on
  engine::Ref<PlayerControllerView> old(g.controller());

  g.Dispatch(EGlobal::WorldDestroy);
  g.Dispatch(EGlobal::StageLoad);
  g.game.Tick(20);  // meanwhile the first stage's swipe-up hint fades out and goes
  EXPECT_FALSE(old);
  EXPECT_EQ(counts(), waiting);  // only the new controller's, waiting for its start

  PlayerControllerView* fresh = g.controller();
  ASSERT_NE(fresh, nullptr);
  LevelView* level = g.game.scene.Find("Level_1F")->GetComponent<LevelView>();
  EXPECT_EQ(level->playerController.Get(), fresh);
  EXPECT_EQ(g.state(), ECharacterState::Idle);

  g.Dispatch(EGlobal::SwipeDown);
  EXPECT_EQ(g.Count("TutorialStepPass"), 0);
  g.Dispatch(EGlobal::SwipeUp);
  EXPECT_EQ(g.Count("Start"), 2);
  EXPECT_EQ(g.starts.size(), 2u);
  EXPECT_EQ(g.Count("TutorialStepPass"), 0);
}

}  // namespace
}  // namespace input_test
