// The swipe tutorials in the whole game: the flags in the settings, the
// tutorial objects of the shipped levels, the swipe hints, and a tutorial
// step met by the real character on a flat test course.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/e_global.h"
#include "core/e_input.h"
#include "input/player_controller_view.h"
#include "platform/physics/physics.h"
#include "platform/settings/settings.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"
#include "ui/tutorial_component.h"
#include "ui/tutorial_service.h"
#include "ui/tutorial_set_input_trigger.h"
#include "ui/tutorial_slow_time_trigger.h"
#include "ui/ui_lose_pop_up_view.h"
#include "ui/ui_swipe_tutorial_view.h"

namespace {

using game_test::TestGame;

// ------------------------------------------------------------------ flags

TEST(TutorialService, APassIsTheKeysPresenceWhateverItsValue) {
  for (int32_t stored : {0, 1, -3, 7}) {
    TestGame game(game_test::RepoAssets(), {{"Level_2_Tutorial", stored}, {"level", 4}});
    game.Start();
    // The context's shared service is the one components reach statically.
    ITutorialService* injected = game.context().injectionBinder().Get<ITutorialService>().get();
    TutorialService& service = TutorialService::Instance(game.scene);
    ASSERT_EQ(injected, &service);

    EXPECT_TRUE(service.CheckTutorialPass(ETutorials::Level_2_Tutorial)) << stored;
    EXPECT_FALSE(service.CheckTutorialPass(ETutorials::Level_1_Tutorial)) << stored;
    EXPECT_FALSE(service.CheckTutorialPass(ETutorials::None));
    EXPECT_FALSE(service.CheckTutorialPass(ETutorials::End));

    service.SetTutorialPass(ETutorials::None);
    service.SetTutorialPass(ETutorials::End);
    EXPECT_EQ(game.settings().values().size(), 2u);
    service.SetTutorialPass(ETutorials::Level_1_Tutorial);
    EXPECT_EQ(game.settingsStore->stored().at("Level_1_Tutorial"), 1);

    service.ClearAllTutorials();
    EXPECT_EQ(game.settings().values(), (std::map<std::string, int32_t>{{"level", 4}}));
  }
}

TEST(TutorialService, EachGameAndEachBareSceneWorksOnItsOwnSettings) {
  {
    TestGame first;
    first.Start();
    TutorialService::Instance(first.scene).SetTutorialPass(ETutorials::Level_1_Tutorial);
    EXPECT_TRUE(first.settings().HasKey("Level_1_Tutorial"));
  }
  {
    TestGame second;
    second.Start();
    TutorialService& service = TutorialService::Instance(second.scene);
    EXPECT_EQ(&service, second.context().injectionBinder().Get<ITutorialService>().get());
    EXPECT_FALSE(service.CheckTutorialPass(ETutorials::Level_1_Tutorial));
    service.SetTutorialPass(ETutorials::Level_2_Tutorial);
    EXPECT_TRUE(second.settings().HasKey("Level_2_Tutorial"));
  }
  // A level built without a running game still gets answers from its scene.
  engine::Scene bare;
  bare.Module<engine::Settings>().SetInt("Level_1_Tutorial", 0);
  EXPECT_TRUE(TutorialService::Instance(bare).CheckTutorialPass(ETutorials::Level_1_Tutorial));
}

// ------------------------------------------------------------------ levels

std::vector<engine::GameObject*> WithTutorialTriggers(engine::Transform& node) {
  std::vector<engine::GameObject*> found;
  std::function<void(engine::Transform&)> walk = [&](engine::Transform& t) {
    engine::GameObject& o = t.gameObject();
    if (o.GetComponent<TutorialSlowTimeTrigger>() || o.GetComponent<TutorialSetInputTrigger>())
      found.push_back(&o);
    for (engine::Transform* child : t.children()) walk(*child);
  };
  walk(node);
  return found;
}

// Every tutorial volume of a level is listed on its root, so all of them go
// off together once the tutorial is passed; only the first two levels teach.
TEST(TutorialLevels, EveryTutorialVolumeIsListedOnItsLevelsComponent) {
  const std::map<ELevels, ETutorials> teaches = {{ELevels::Level_1F, ETutorials::Level_1_Tutorial},
                                                 {ELevels::Level_2F, ETutorials::Level_2_Tutorial}};
  const std::vector<EGlobal> showKeys = {
      EGlobal::UISwipeUpTutorialShow, EGlobal::UISwipeDownTutorialShow,
      EGlobal::UISwipeLeftTutorialShow, EGlobal::UISwipeRightTutorialShow};
  for (ELevels level : {ELevels::Level_1F, ELevels::Level_2F, ELevels::Level_3F, ELevels::Level_4F,
                        ELevels::Level_5F, ELevels::Level_1}) {
    const std::string name = ELevelsName(level);
    TestGame game;
    game.Start(true, level);
    ASSERT_EQ(game.log.Errors(), 0) << name;
    engine::GameObject* root = game.scene.Find(name);
    ASSERT_NE(root, nullptr) << name;
    const std::vector<engine::GameObject*> volumes = WithTutorialTriggers(root->transform());
    TutorialComponent* tutorial = root->GetComponent<TutorialComponent>();
    if (!teaches.count(level)) {
      EXPECT_EQ(tutorial, nullptr) << name;
      EXPECT_TRUE(volumes.empty()) << name;
      continue;
    }
    ASSERT_NE(tutorial, nullptr) << name;
    EXPECT_EQ(tutorial->tutorialKey, teaches.at(level)) << name;
    EXPECT_FALSE(volumes.empty()) << name;
    for (engine::GameObject* volume : volumes) {
      const bool listed =
          std::any_of(tutorial->tutorialObjects.begin(), tutorial->tutorialObjects.end(),
                      [&](const engine::Ref<engine::GameObject>& o) { return o.Get() == volume; });
      EXPECT_TRUE(listed) << name << ": " << volume->name() << " is not a tutorial object";
      if (auto* step = volume->GetComponent<TutorialSlowTimeTrigger>()) {
        EXPECT_NE(std::find(showKeys.begin(), showKeys.end(), step->eventOnTrgger), showKeys.end())
            << name << ": " << volume->name() << " shows no hint";
      }
    }
  }
}

// A fresh install plays the tutorial; the win passes it; the next load of
// the same template starts with its tutorial objects off.
TEST(TutorialLevels, WinningTheLevelPassesItsTutorialAndTheNextLoadSwitchesItsObjectsOff) {
  struct Case {
    ELevels level;
    const char* key;
  };
  for (const Case& c :
       {Case{ELevels::Level_1F, "Level_1_Tutorial"}, Case{ELevels::Level_2F, "Level_2_Tutorial"}}) {
    const std::string name = ELevelsName(c.level);
    TestGame game;
    game.Start(true, c.level);  // every stage loads this template
    game.Tick();
    auto tutorialObjects = [&] {
      return game.scene.Find(name)->GetComponent<TutorialComponent>()->tutorialObjects;
    };
    EXPECT_FALSE(TutorialService::Instance(game.scene)
                     .CheckTutorialPass(c.level == ELevels::Level_1F
                                            ? ETutorials::Level_1_Tutorial
                                            : ETutorials::Level_2_Tutorial));
    ASSERT_FALSE(tutorialObjects().empty());
    for (const auto& object : tutorialObjects()) {
      ASSERT_TRUE(object) << name;
      EXPECT_TRUE(object->activeSelf()) << name << ": " << object->name();
    }

    game.dispatcher().Dispatch(EGlobal::Win);
    EXPECT_EQ(game.settingsStore->stored().count(c.key), 1u) << name;
    EXPECT_EQ(game.settings().GetInt(c.key, -1), 1) << name;

    game.dispatcher().Dispatch(EGlobal::WorldDestroy);
    game.dispatcher().Dispatch(EGlobal::StageLoad);
    game.Tick();
    ASSERT_FALSE(tutorialObjects().empty());
    for (const auto& object : tutorialObjects()) {
      ASSERT_TRUE(object) << name;
      EXPECT_FALSE(object->activeSelf()) << name << ": " << object->name();
    }
    // The passed level no longer listens for the win: a second win writes nothing new.
    const int saves = game.settingsStore->saves();
    game.settings().DeleteKey(c.key);
    game.dispatcher().Dispatch(EGlobal::Win);
    EXPECT_FALSE(game.settings().HasKey(c.key)) << name;
    EXPECT_GT(game.settingsStore->saves(), saves);  // the win's own "level" write
    EXPECT_EQ(game.log.Errors(), 0) << name;
  }
}

// ------------------------------------------------------------------ hints

constexpr float kHintFrame = 0.05f;  // seconds; four frames make one fade

float Alpha(engine::GameObject& hint) {
  return hint.GetComponent<UISwipeTutorialView>()->canvasGroup->alpha();
}

TEST(SwipeHint, FadesInOverAFifthOfASecondAndSendsItsCloseEventAfterTheFadeOut) {
  TestGame game;
  game.Start();
  // Every stage opens with the swipe-up hint, at the scene root.
  engine::GameObject* hint = game.scene.Find("UISwipeUpTutorial");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->transform().parent(), nullptr);
  EXPECT_EQ(Alpha(*hint), 0.0f);
  game.Tick(2, kHintFrame);
  EXPECT_NEAR(Alpha(*hint), engine::EaseValue(engine::kDefaultEase, 0.5f), 1e-4);
  game.Tick(3, kHintFrame);
  EXPECT_EQ(Alpha(*hint), 1.0f);

  game.dispatcher().Dispatch(EGlobal::SwipeUp);
  game.Tick(3, kHintFrame);
  EXPECT_GT(Alpha(*hint), 0.0f);
  EXPECT_EQ(game.Dispatched("EGlobal.UISwipeUpTutorialHide"), 0);
  game.Tick(2, kHintFrame);
  EXPECT_EQ(game.Dispatched("EGlobal.UISwipeUpTutorialHide"), 1);
  EXPECT_EQ(game.scene.Find("UISwipeUpTutorial"), nullptr);

  // A second closing event during the fade-out: still one hint removed, quietly.
  game.dispatcher().Dispatch(EGlobal::UISwipeUpTutorialShow);
  game.Tick(5, kHintFrame);
  game.dispatcher().Dispatch(EGlobal::SwipeUp);
  game.Tick(2, kHintFrame);
  game.dispatcher().Dispatch(EGlobal::Lose);
  game.Tick(6, kHintFrame);
  EXPECT_EQ(game.Dispatched("EGlobal.UISwipeUpTutorialHide"), 2);
  EXPECT_EQ(game.scene.Find("UISwipeUpTutorial"), nullptr);
  EXPECT_EQ(game.log.Errors(), 0);
}

TEST(SwipeHint, EachHintClosesOnItsOwnSwipeAndOnALossOnly) {
  struct Case {
    EGlobal show, swipe, otherSwipe, hide;
    const char* name;
  };
  const Case cases[] = {
      {EGlobal::UISwipeUpTutorialShow, EGlobal::SwipeUp, EGlobal::SwipeLeft,
       EGlobal::UISwipeUpTutorialHide, "UISwipeUpTutorial"},
      {EGlobal::UISwipeDownTutorialShow, EGlobal::SwipeDown, EGlobal::SwipeUp,
       EGlobal::UISwipeDownTutorialHide, "UISwipeDownTutorial"},
      {EGlobal::UISwipeLeftTutorialShow, EGlobal::SwipeLeft, EGlobal::SwipeRight,
       EGlobal::UISwipeLeftTutorialHide, "UISwipeLeftTutorial"},
      {EGlobal::UISwipeRightTutorialShow, EGlobal::SwipeRight, EGlobal::SwipeDown,
       EGlobal::UISwipeRightTutorialHide, "UISwipeRightTutorial"},
  };
  for (const Case& c : cases) {
    for (bool byLoss : {false, true}) {
      TestGame game;
      game.Start();
      game.dispatcher().Dispatch(EGlobal::SwipeUp);  // the stage's own hint goes
      game.Tick(6, kHintFrame);
      ASSERT_EQ(game.scene.Find("UISwipeUpTutorial"), nullptr);

      game.dispatcher().Dispatch(c.show);
      engine::GameObject* hint = game.scene.Find(c.name);
      ASSERT_NE(hint, nullptr) << c.name;
      EXPECT_EQ(hint->transform().parent(), nullptr);
      auto* view = hint->GetComponent<UISwipeTutorialView>();
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->swipeEvent, c.swipe) << c.name;
      EXPECT_EQ(view->uiCloseEvent, c.hide) << c.name;
      game.Tick(6, kHintFrame);
      EXPECT_EQ(Alpha(*hint), 1.0f) << c.name;

      game.dispatcher().Dispatch(c.otherSwipe);
      game.Tick(6, kHintFrame);
      ASSERT_NE(game.scene.Find(c.name), nullptr) << c.name << " closed on another swipe";

      game.dispatcher().Dispatch(byLoss ? EGlobal::Lose : c.swipe);
      game.Tick(6, kHintFrame);
      EXPECT_EQ(game.scene.Find(c.name), nullptr) << c.name << (byLoss ? " after a loss" : "");
      EXPECT_EQ(game.log.Errors(), 0) << c.name;
    }
  }
}

// A hint template without its group cannot fade; it must not stay up for good.
TEST(SwipeHint, WithoutACanvasGroupItSaysSoAndClosesAtOnce) {
  game_test::TempAssets assets;
  std::filesystem::copy(
      game_test::RepoAssets(), assets.root(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  assets.Write("Prefabs/UI/UISwipeLeftTutorial", R"({
    "name": "UISwipeLeftTutorial",
    "components": [{"type": "Canvas"},
                   {"type": "UISwipeTutorialView", "swipeEvent": "SwipeLeft",
                    "uiCloseEvent": "UISwipeLeftTutorialHide"}]})");
  TestGame game(assets.root());
  game.Start();
  game.dispatcher().Dispatch(EGlobal::UISwipeLeftTutorialShow);
  EXPECT_EQ(game.log.Errors("UISwipeTutorialView on 'UISwipeLeftTutorial': canvasGroup is not set"),
            1);
  game.dispatcher().Dispatch(EGlobal::SwipeLeft);
  EXPECT_EQ(game.Dispatched("EGlobal.UISwipeLeftTutorialHide"), 1);
  EXPECT_EQ(game.scene.Find("UISwipeLeftTutorial"), nullptr);
}

// ------------------------------------------------------------------ steps

// A flat course 400 long with, on the run: an input gate at z 4 that lets
// only the swipe down act, and a slow-time step at z 12 that shows the
// swipe-down hint. A loose body sits in each volume from the start.
const char* const kStepCourse = R"({
  "name": "Level_1F",
  "components": [
    {"type": "LevelView", "playerStartTransform": "Start", "checkpoints": ["Far"]},
    {"type": "TutorialComponent", "tutorialKey": "Level_1_Tutorial",
     "tutorialObjects": ["Gate", "Step"]}
  ],
  "children": [
    {"name": "Start"},
    {"name": "Floor", "tag": "Ignore", "transform": {"position": [0, -0.5, 190], "scale": [10, 1, 400]},
     "components": [{"type": "BoxCollider"}]},
    {"name": "Far", "transform": {"position": [0, 1, 380]},
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 4, 1]},
                    {"type": "CheckpointTriggerView"}]},
    {"name": "Gate", "transform": {"position": [0, 0, 4]},
     "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 3.5, 0.5], "size": [6, 9, 1]},
                    {"type": "TutorialSetInputTrigger",
                     "inputs": ["PlayerInputDisable", "PlayerInputSwipDownEnable"]}]},
    {"name": "Step", "transform": {"position": [0, 0, 12]},
     "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 3.5, 0.5], "size": [6, 9, 1]},
                    {"type": "TutorialSlowTimeTrigger", "eventOnTrgger": "UISwipeDownTutorialShow"}]},
    {"name": "PebbleInGate", "tag": "Ignore", "transform": {"position": [2.5, 3, 4.5]},
     "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}]},
    {"name": "PebbleInStep", "tag": "Ignore", "transform": {"position": [2.5, 3, 12.5]},
     "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}]}
  ]})";

// A physics step length other than the default, so "the saved one" is seen.
constexpr float kStep = 0.0125f;  // seconds of game time
constexpr float kTutorialFrame = 1.0f / 30;

class StepGame {
 public:
  StepGame() {
    std::filesystem::copy(game_test::RepoAssets(), assets.root(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    assets.Write("Prefabs/Levels/Level_1F", kStepCourse);
    game = std::make_unique<TestGame>(assets.root());
    game->scene.log().SetEchoToStderr(false);
    time().SetFixedDeltaTime(kStep);
    game->Start();
  }

  engine::Time& time() { return game->scene.time(); }
  void Dispatch(engine::ioc::EventKey key) { game->dispatcher().Dispatch(key); }
  int Count(const std::string& dispatch) const { return game->Dispatched(dispatch); }
  engine::GameObject* Find(const std::string& name) { return game->scene.Find(name); }
  float CharacterZ() { return Find("Player_stickman")->transform().position().z; }

  /// Frames until `done` holds; false after `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      game->Tick(1, kTutorialFrame);
    }
    return done();
  }
  /// Frames until `seconds` of game time have passed.
  void RunGameSeconds(double seconds) {
    const double until = time().time() + seconds;
    while (time().time() < until) game->Tick(1, kTutorialFrame);
  }
  /// Starts the run and waits for the step to slow the game.
  void RunIntoTheStep() {
    const int shown = Count("EGlobal.UISwipeDownTutorialShow");
    Dispatch(EGlobal::SwipeUp);
    ASSERT_TRUE(RunUntil([&] { return Count("EGlobal.UISwipeDownTutorialShow") > shown; }, 600));
  }
  bool NormalSpeed() { return time().timeScale() == 1.0f && time().fixedDeltaTime() == kStep; }

  game_test::TempAssets assets;
  std::unique_ptr<TestGame> game;
};

TEST(TutorialStep, TheVolumesActForThePlayersBodyOnlyAndOnce) {
  StepGame s;
  // The loose bodies have been in both volumes from the first step on.
  s.game->Tick(10, kTutorialFrame);
  EXPECT_EQ(s.game->DispatchedStartingWith("EInput."), 0);
  EXPECT_EQ(s.Count("EGlobal.UISwipeDownTutorialShow"), 0);
  EXPECT_EQ(s.time().timeScale(), 1.0f);
  EXPECT_TRUE(s.Find("Gate")->GetComponent<engine::Collider>()->enabled());
  EXPECT_TRUE(s.Find("Step")->GetComponent<engine::Collider>()->enabled());

  s.Dispatch(EGlobal::SwipeUp);  // the run starts
  ASSERT_TRUE(s.RunUntil([&] { return s.CharacterZ() > 6; }));
  EXPECT_EQ(s.Count("EInput.PlayerInputDisable"), 1);
  EXPECT_EQ(s.Count("EInput.PlayerInputSwipDownEnable"), 1);
  const auto& journal = s.game->dispatched;
  EXPECT_LT(std::find(journal.begin(), journal.end(), "EInput.PlayerInputDisable"),
            std::find(journal.begin(), journal.end(), "EInput.PlayerInputSwipDownEnable"));
  EXPECT_FALSE(s.Find("Gate")->GetComponent<engine::Collider>()->enabled());

  // Gated: only the swipe down reaches the character and passes a step.
  for (EGlobal swipe : {EGlobal::SwipeUp, EGlobal::SwipeLeft, EGlobal::SwipeRight})
    s.Dispatch(swipe);
  EXPECT_EQ(s.Count("EGlobal.TutorialStepPass"), 0);
  s.Dispatch(EGlobal::SwipeDown);
  EXPECT_EQ(s.Count("EGlobal.TutorialStepPass"), 1);

  ASSERT_TRUE(s.RunUntil([&] { return s.Count("EGlobal.UISwipeDownTutorialShow") > 0; }));
  EXPECT_NE(s.Find("UISwipeDownTutorial"), nullptr);
  EXPECT_FALSE(s.Find("Step")->GetComponent<engine::Collider>()->enabled());
  s.RunGameSeconds(0.6);
  EXPECT_EQ(s.Count("EGlobal.UISwipeDownTutorialShow"), 1);
  EXPECT_EQ(s.game->log.Errors(), 0);
}

// Whenever the step is passed, during the slow-down or after it, the game
// comes back to exactly normal speed and the step length saved when the
// volume was made; while slowed, the physics takes its usual number of
// steps per real second.
TEST(TutorialStep, APassAtAnyMomentEndsAtNormalSpeedAndTheSavedStepLength) {
  for (double passAfter : {0.0, 0.1, 0.3, 0.45, 0.55}) {
    StepGame s;
    s.RunIntoTheStep();
    const double entered = s.time().time();
    float lowest = 1;
    while (s.time().time() - entered < passAfter) {
      s.game->Tick(1, kTutorialFrame);
      EXPECT_NEAR(s.time().fixedDeltaTime() / s.time().timeScale(), kStep, kStep * 1e-3)
          << "after " << passAfter;
      lowest = std::min(lowest, s.time().timeScale());
    }
    if (passAfter >= 0.5) {
      EXPECT_NEAR(s.time().timeScale(), TutorialSlowTimeTrigger::kSlowTimeScale, 1e-6);
    }
    s.Dispatch(EGlobal::SwipeDown);
    ASSERT_EQ(s.Count("EGlobal.TutorialStepPass"), 1);
    s.RunGameSeconds(1.0);
    EXPECT_FLOAT_EQ(s.time().timeScale(), 1.0f) << "passed after " << passAfter;
    EXPECT_FLOAT_EQ(s.time().fixedDeltaTime(), kStep) << "passed after " << passAfter;
    // The hint went with the swipe; a later swipe restores nothing more.
    EXPECT_EQ(s.Count("EGlobal.UISwipeDownTutorialHide"), 1);
    s.Dispatch(EGlobal::SwipeDown);
    s.RunGameSeconds(0.6);
    EXPECT_FLOAT_EQ(s.time().timeScale(), 1.0f);
    EXPECT_EQ(s.game->log.Errors(), 0);
  }
}

TEST(TutorialStep, LosingDuringAStepRestoresTimeFadesTheHintAndTheRetryTeachesAgain) {
  StepGame s;
  s.RunIntoTheStep();
  s.RunGameSeconds(0.6);
  ASSERT_NEAR(s.time().timeScale(), TutorialSlowTimeTrigger::kSlowTimeScale, 1e-6);

  s.Dispatch(EGlobal::Lose);  // as a death volume or a wall sends it
  s.RunGameSeconds(0.6);
  EXPECT_FLOAT_EQ(s.time().timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(s.time().fixedDeltaTime(), kStep);
  EXPECT_EQ(s.Count("EGlobal.UISwipeDownTutorialHide"), 1);
  EXPECT_EQ(s.Find("UISwipeDownTutorial"), nullptr);
  EXPECT_FALSE(s.game->settings().HasKey("Level_1_Tutorial"));

  // The lose pop-up's retry builds the same level, with its tutorial on.
  ASSERT_TRUE(s.RunUntil([&] { return s.Find("UILosePopUp") != nullptr; }, 200));
  s.Find("UILosePopUp")->GetComponent<UILosePopUpView>()->retryButton->Click();
  s.game->Tick(1, kTutorialFrame);
  ASSERT_NE(s.Find("Step"), nullptr);
  s.RunIntoTheStep();
  EXPECT_EQ(s.Count("EGlobal.UISwipeDownTutorialShow"), 2);
  s.RunGameSeconds(0.6);
  EXPECT_NEAR(s.time().timeScale(), TutorialSlowTimeTrigger::kSlowTimeScale, 1e-6);
  EXPECT_EQ(s.game->log.Errors(), 0);
}

// Even while the slow-down is still under way, the world's destruction puts
// normal speed back at the end of that frame, and nothing slows it again.
TEST(TutorialStep, DestroyingTheWorldWhileSlowedRestoresTimeAtOnceForGood) {
  StepGame s;
  s.RunIntoTheStep();
  s.RunGameSeconds(0.1);
  ASSERT_LT(s.time().timeScale(), 0.9f);

  s.Dispatch(EGlobal::WorldDestroy);
  s.game->Tick(1, kTutorialFrame);
  EXPECT_TRUE(s.NormalSpeed());
  EXPECT_EQ(s.game->dispatcher().listenerCount(EGlobal::TutorialStepPass), 0u);
  s.game->Tick(60, kTutorialFrame);
  EXPECT_TRUE(s.NormalSpeed()) << s.time().timeScale() << " " << s.time().fixedDeltaTime();
  s.Dispatch(EGlobal::TutorialStepPass);
  s.Dispatch(EGlobal::Lose);
  s.game->Tick(30, kTutorialFrame);
  EXPECT_TRUE(s.NormalSpeed());
}

// A hint asks for a swipe only when the swipe can act. A runner still
// sliding when it reaches the step cannot slide again: the step waits and
// begins as soon as it runs (its earlier swipe passed nothing).
TEST(TutorialStep, AStepWaitsForARunnerThatCannotActYet) {
  StepGame s;
  s.Dispatch(EGlobal::SwipeUp);
  ASSERT_TRUE(s.RunUntil([&] { return s.CharacterZ() > 7.5f; }));
  auto* character = s.Find("Player_stickman")->GetComponent<PlayerControllerView>();
  ASSERT_EQ(character->CharacterReadiness(), PlayerControllerView::Readiness::Ready);
  s.Dispatch(EGlobal::SwipeDown);  // a slide lasts long enough to carry it into the step
  ASSERT_EQ(s.Count("EGlobal.TutorialStepPass"), 1);
  ASSERT_TRUE(s.RunUntil([&] { return s.CharacterZ() > 13; }));
  ASSERT_EQ(character->CharacterReadiness(), PlayerControllerView::Readiness::Busy);
  EXPECT_EQ(s.Count("EGlobal.UISwipeDownTutorialShow"), 0);
  EXPECT_EQ(s.time().timeScale(), 1.0f);
  EXPECT_FALSE(s.Find("Step")->GetComponent<engine::Collider>()->enabled());

  ASSERT_TRUE(s.RunUntil([&] { return s.Count("EGlobal.UISwipeDownTutorialShow") == 1; }));
  EXPECT_EQ(character->CharacterReadiness(), PlayerControllerView::Readiness::Ready);
  s.RunGameSeconds(0.6);
  EXPECT_NEAR(s.time().timeScale(), TutorialSlowTimeTrigger::kSlowTimeScale, 1e-6);
  s.Dispatch(EGlobal::SwipeDown);
  s.RunGameSeconds(1.0);
  EXPECT_TRUE(s.NormalSpeed());
  EXPECT_EQ(s.Count("EGlobal.UISwipeDownTutorialShow"), 1);
  EXPECT_EQ(s.game->log.Errors(), 0);
}

// A runner that has already caught its anchor when it reaches the step has
// made the throw the hint would ask for: no hint, no slow-down. One that has
// not is shown the hint inside the window, where the throw catches.
TEST(TutorialStep, AThrowThatCaughtBeforeTheStepSpendsIt) {
  const char* const course = R"({
    "name": "Level_1F",
    "components": [{"type": "LevelView", "playerStartTransform": "Start", "checkpoints": ["Far"]}],
    "children": [
      {"name": "Start"},
      {"name": "Floor", "tag": "Ignore", "transform": {"position": [0, -0.5, 190], "scale": [10, 1, 400]},
       "components": [{"type": "BoxCollider"}]},
      {"name": "Far", "transform": {"position": [0, 1, 380]},
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 4, 1]},
                      {"type": "CheckpointTriggerView"}]},
      {"name": "Target", "transform": {"position": [0, 7, 26]},
       "children": [{"name": "Hit"}, {"name": "Round", "transform": {"position": [0.5, 0, 0]}}]},
      {"name": "Window", "transform": {"position": [0, 0, 8]},
       "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 3.5, 6], "size": [6, 9, 12]},
                      {"type": "WhipStartTriggerView", "ropePointToMove": "Target", "ropeWrapDirection": "Up"}]},
      {"name": "Step", "transform": {"position": [0, 0, 14]},
       "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 3.5, 0.5], "size": [6, 9, 1]},
                      {"type": "TutorialSlowTimeTrigger", "eventOnTrgger": "UISwipeUpTutorialShow"}]}
    ]})";
  for (bool throwEarly : {true, false}) {
    SCOPED_TRACE(throwEarly ? "thrown before the step" : "thrown at the hint");
    game_test::TempAssets assets;
    std::filesystem::copy(game_test::RepoAssets(), assets.root(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    assets.Write("Prefabs/Levels/Level_1F", course);
    TestGame game(assets.root());
    game.scene.log().SetEchoToStderr(false);
    game.Start();
    auto z = [&] { return game.scene.Find("Player_stickman")->transform().position().z; };
    auto* player = game.scene.Find("Player_stickman")->GetComponent<PlayerControllerView>();
    game.dispatcher().Dispatch(EGlobal::SwipeUp);  // the start: its opening whip misses
    const int shownAtStart = game.Dispatched("EGlobal.UISwipeUpTutorialShow");
    for (int i = 0; i < 600 && z() < 10; ++i) game.Tick(1, kTutorialFrame);
    ASSERT_EQ(player->CharacterReadiness(), PlayerControllerView::Readiness::Ready);
    if (throwEarly) game.dispatcher().Dispatch(EGlobal::SwipeUp);
    for (int i = 0; i < 600 && z() < 16; ++i) game.Tick(1, kTutorialFrame);
    ASSERT_GE(z(), 16);
    const int shown = game.Dispatched("EGlobal.UISwipeUpTutorialShow") - shownAtStart;
    if (throwEarly) {
      EXPECT_EQ(player->CharacterReadiness(), PlayerControllerView::Readiness::Swinging);
      EXPECT_EQ(shown, 0);
      EXPECT_EQ(game.scene.time().timeScale(), 1.0f);
      EXPECT_EQ(game.dispatcher().listenerCount(EGlobal::TutorialStepPass), 0u);
    } else {
      EXPECT_EQ(shown, 1);
      EXPECT_LT(game.scene.time().timeScale(), 1.0f);
      game.dispatcher().Dispatch(EGlobal::SwipeUp);
      EXPECT_EQ(player->CharacterReadiness(), PlayerControllerView::Readiness::Swinging);
    }
    EXPECT_FALSE(game.scene.Find("Step")->GetComponent<engine::Collider>()->enabled());
  }
}

// A restart builds the next stage in the frame the old one goes (the debug
// restart, Next and Retry all do): whenever it comes, the next stage's steps
// save the normal step length, so its own slow-downs return to it.
TEST(TutorialStep, ARestartWhileTheClockIsSlowLeavesTheNextStageTheNormalStep) {
  struct Case {
    const char* moment;
    double afterEntry;  // seconds of game time after the step began
    bool passed;        // the swipe came: the return is under way
  };
  const Case cases[] = {
      {"slowing down", 0.1, false},
      {"slowed", 0.6, false},
      {"coming back", 0.6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    StepGame s;
    s.RunIntoTheStep();
    s.RunGameSeconds(c.afterEntry);
    if (c.passed) {
      s.Dispatch(EGlobal::SwipeDown);
      s.game->Tick(2, kTutorialFrame);
    }
    ASSERT_FALSE(s.NormalSpeed());

    s.Dispatch(EGlobal::WorldDestroy);
    s.Dispatch(EGlobal::StageLoad);
    engine::GameObject* step = s.Find("Step");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetComponent<TutorialSlowTimeTrigger>()->fixedDeltaTimeStart, kStep);
    s.game->Tick(1, kTutorialFrame);
    EXPECT_TRUE(s.NormalSpeed());

    // The next stage's own step, passed: back to the normal step, and it stays.
    s.RunIntoTheStep();
    s.RunGameSeconds(0.6);
    s.Dispatch(EGlobal::SwipeDown);
    s.RunGameSeconds(1.0);
    EXPECT_TRUE(s.NormalSpeed()) << s.time().timeScale() << " " << s.time().fixedDeltaTime();
    s.Dispatch(EGlobal::WorldDestroy);
    s.Dispatch(EGlobal::StageLoad);
    s.game->Tick(1, kTutorialFrame);
    EXPECT_TRUE(s.NormalSpeed()) << s.time().fixedDeltaTime();
  }
}

}  // namespace
