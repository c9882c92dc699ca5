// The debug restart, in the start scene as the executable builds it: the
// button is there only with the debug start, and a restart at any moment of
// a stage leaves one fresh stage and nothing of the old one on screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "character/character_view.h"
#include "core/e_global.h"
#include "core/main_context_view.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"
#include "ui/tutorial_slow_time_trigger.h"
#include "ui/ui_debug.h"

namespace {

using game_test::TestGame;

constexpr float kRestartFrame = 1.0f / 60;

/// A game started from the shipped start scene, optionally with the debug start.
struct SceneGame {
  explicit SceneGame(bool debug, ELevels level = ELevels::Level_1F) {
    auto& resources = game.scene.Module<engine::Resources>();
    auto startScene = resources.LoadTemplate("Scenes/Main");
    EXPECT_TRUE(startScene);
    engine::GameObject* root = nullptr;
    {
      engine::Scene::Construction holdBack(game.scene);
      root = resources.Instantiate(*startScene, nullptr);
    }
    EXPECT_NE(root, nullptr);
    auto* view = root->GetComponent<MainContextView>();
    view->debug = debug;
    view->level = level;
    game.scene.Awaken(*root);
    game.Tick(1, kRestartFrame);
  }

  int Count(const std::string& name) const {
    int n = 0;
    game.scene.ForEachObject([&](engine::GameObject& o) { n += o.name() == name ? 1 : 0; });
    return n;
  }
  CharacterView* Character() const {
    engine::GameObject* o = game.scene.Find("Player_stickman");
    return o ? o->GetComponent<CharacterView>() : nullptr;
  }
  /// Frames until `done`, at most `seconds` of game time; false on time-out.
  bool RunUntil(float seconds, const std::function<bool()>& done) {
    for (float t = 0; t < seconds; t += kRestartFrame * game.scene.time().timeScale()) {
      if (done()) return true;
      game.Tick(1, kRestartFrame);
    }
    return done();
  }
  void PressR() {
    game.scene.Module<engine::Input>().PressKey('R');
    game.Tick(1, kRestartFrame);
  }
  void TapRestartButton() {
    engine::GameObject* debug = game.scene.Find("UIDebug");
    ASSERT_NE(debug, nullptr);
    engine::Button& button = *debug->GetComponent<UIDebug>()->restartButton;
    auto placed = game.scene.Module<engine::Ui>().PlacementOf(button.gameObject());
    ASSERT_TRUE(placed && placed->visible) << "the restart button is not on screen";
    const engine::Rect r = placed->screenRect;
    const engine::Vec2 middle(r.x + r.width / 2, r.y + r.height / 2);
    auto& input = game.scene.Module<engine::Input>();
    input.Queue(0, {90, engine::TouchPhase::Began, middle});
    input.Queue(1, {90, engine::TouchPhase::Ended, middle});
    game.Tick(2, kRestartFrame);
  }

  TestGame game;
};

TEST(UIDebug, WithoutTheDebugStartThereIsNoRestart) {
  SceneGame s(false);
  engine::GameObject* debug = nullptr;
  s.game.scene.ForEachObject([&](engine::GameObject& o) {
    if (o.name() == "UIDebug") debug = &o;
  });
  ASSERT_NE(debug, nullptr) << "the start scene carries it";
  EXPECT_FALSE(debug->activeInHierarchy());
  s.PressR();
  EXPECT_EQ(s.game.Dispatched("EGlobal.WorldDestroy"), 0);
}

// Each moment a player may restart at, by key or button: afterwards exactly
// one world, one HUD, no pop-up or hint of the old stage, the normal clock,
// and no pop-up turns up later either.
TEST(UIDebug, ARestartAtAnyMomentLeavesOneFreshStage) {
  struct Case {
    const char* what;
    bool byKey;
    std::function<bool(SceneGame&)> reach;  // false: the moment never came
  };
  auto slowed = [](SceneGame& s) {
    s.game.scene.Module<engine::Input>().QueueSwipe(0, engine::SwipeDirection::Up);
    return s.RunUntil(20, [&] { return s.game.scene.time().timeScale() < 0.5f; });
  };
  const Case cases[] = {
      {"before the first swipe", false, [](SceneGame&) { return true; }},
      {"in the tutorial's slowed clock", true, slowed},
      {"mid-swing", false,
       [&](SceneGame& s) {
         if (!slowed(s)) return false;
         s.game.scene.Module<engine::Input>().QueueSwipe(0, engine::SwipeDirection::Up);
         return s.RunUntil(2, [&] {
           return s.Character() && s.Character()->CharacterState() == ECharacterState::Jump;
         });
       }},
      {"in the win's wait", true,
       [](SceneGame& s) {
         s.game.dispatcher().Dispatch(EGlobal::Win);
         s.game.Tick(30, kRestartFrame);
         return true;
       }},
      {"under the lose pop-up", false,
       [](SceneGame& s) {
         s.game.dispatcher().Dispatch(EGlobal::Lose);
         return s.RunUntil(2, [&] { return s.game.scene.Find("UILosePopUp") != nullptr; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneGame s(true, ELevels::Level_1F);
    const float normalStep = s.game.scene.time().fixedDeltaTime();
    ASSERT_TRUE(c.reach(s));
    const int loads = s.game.Dispatched("EGlobal.StageLoad");
    if (c.byKey) {
      s.PressR();
    } else {
      s.TapRestartButton();
    }
    EXPECT_EQ(s.game.Dispatched("EGlobal.StageLoad"), loads + 1);
    s.game.Tick(1, kRestartFrame);
    EXPECT_EQ(s.Count("World"), 1);
    EXPECT_EQ(s.Count("UIHUD"), 1);
    EXPECT_EQ(s.Count("UIWinPopUp") + s.Count("UILosePopUp"), 0);
    EXPECT_LE(s.Count("UISwipeUpTutorial"), 1) << "no hint of the old stage";
    EXPECT_EQ(s.game.scene.time().timeScale(), 1.0f);
    EXPECT_EQ(s.game.scene.time().fixedDeltaTime(), normalStep);
    // The new stage's steps saved the normal step, so their own returns come back to it.
    int steps = 0;
    s.game.scene.ForEachObject([&](engine::GameObject& o) {
      if (auto* step = o.GetComponent<TutorialSlowTimeTrigger>()) {
        ++steps;
        EXPECT_EQ(step->fixedDeltaTimeStart, normalStep) << o.name();
      }
    });
    EXPECT_EQ(steps, 2);
    ASSERT_NE(s.Character(), nullptr);
    EXPECT_EQ(s.Character()->CharacterState(), ECharacterState::Idle);
    s.game.Tick(180, kRestartFrame);  // past any result wait of the old stage
    EXPECT_EQ(s.Count("UIWinPopUp") + s.Count("UILosePopUp"), 0);
    EXPECT_EQ(s.Count("UIHUD"), 1);
  }
}

}  // namespace
