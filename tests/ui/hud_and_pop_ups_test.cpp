// The in-game display and the result pop-ups in the whole game: the number
// each piece shows, the pop-up buttons pressed by a tap, and the hand-over
// from the finished stage's HUD to the new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/e_global.h"
#include "core/ihaptics_service.h"
#include "platform/haptics/haptics.h"
#include "platform/input/input.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"
#include "ui/ui_hud_view.h"
#include "ui/ui_lose_pop_up_view.h"
#include "ui/ui_win_pop_up_show_command.h"
#include "ui/ui_win_pop_up_view.h"

namespace {

using game_test::TestGame;

constexpr float kFrame = 1.0f / 60;

/// A started game with the haptics it plays recorded.
struct UiGame {
  explicit UiGame(std::map<std::string, int32_t> stored = {})
      : game(game_test::RepoAssets(), std::move(stored)) {
    game.scene.Module<engine::Haptics>().AddObserver(
        [this](engine::HapticKind kind) { haptics.push_back(kind); });
    game.Start();
  }

  /// Every object named `name`, active or not (a hidden one waits for the
  /// end of the frame to go).
  int Count(const std::string& name) const {
    int n = 0;
    game.scene.ForEachObject([&](engine::GameObject& o) { n += o.name() == name ? 1 : 0; });
    return n;
  }
  UIHUDView* Hud() {
    engine::GameObject* o = game.scene.Find("UIHUD");
    return o ? o->GetComponent<UIHUDView>() : nullptr;
  }
  std::string HudNumber() {
    UIHUDView* hud = Hud();
    return hud && hud->levelText ? hud->levelText->text : "(no HUD)";
  }
  /// Runs frames until `name` is active, at most `seconds` of game time.
  engine::GameObject* WaitFor(const std::string& name, float seconds) {
    for (float t = 0; t < seconds; t += kFrame) {
      if (engine::GameObject* o = game.scene.Find(name)) return o;
      game.Tick(1, kFrame);
    }
    return game.scene.Find(name);
  }
  /// A finger lands on the middle of `button` and lifts, as a player taps.
  void Tap(engine::Button& button) {
    auto placed = game.scene.Module<engine::Ui>().PlacementOf(button.gameObject());
    ASSERT_TRUE(placed && placed->visible) << button.gameObject().name() << " is not on screen";
    const engine::Rect r = placed->screenRect;
    const engine::Vec2 middle(r.x + r.width / 2, r.y + r.height / 2);
    auto& input = game.scene.Module<engine::Input>();
    input.Queue(0, {0, engine::TouchPhase::Began, middle});
    input.Queue(1, {0, engine::TouchPhase::Ended, middle});
    game.Tick(2, kFrame);
  }
  void Progress(float value) {
    game.dispatcher().Dispatch(EGlobal::PlayerDistanceToFinishChange, value);
  }

  TestGame game;
  std::vector<engine::HapticKind> haptics;
};

// From the result to the pop-up, its title, the button and the next HUD.
TEST(HudAndPopUps, EachPieceShowsTheNumberOfTheLevelPlayedAndTheButtonMovesOn) {
  struct Case {
    std::optional<int32_t> stored;
    EGlobal result;
    const char* hudBefore;
    const char* popUp;
    const char* title;
    const char* nextTemplate;
    const char* hudAfter;
    int32_t storedAfter;
    int badCountLines = 0;  // stage loads that found a negative count
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {std::nullopt, EGlobal::Lose, "1", "UILosePopUp", "OH NO\nLEVEL 1 FAILED", "Level_1F", "1",
       0},
      {std::nullopt, EGlobal::Win, "1", "UIWinPopUp", "WOW LEVEL 1\nCOMPLETED!", "Level_2F", "2",
       1},
      // Seven won: the cycle is at its third template, the number keeps rising.
      {7, EGlobal::Win, "8", "UIWinPopUp", "WOW LEVEL 8\nCOMPLETED!", "Level_4F", "9", 8},
      {7, EGlobal::Lose, "8", "UILosePopUp", "OH NO\nLEVEL 8 FAILED", "Level_3F", "8", 7},
      // A negative count is bad data, played as 0 and kept until a win.
      // (read by the stage load, the pop-up and the retry: one line each)
      {-3, EGlobal::Lose, "1", "UILosePopUp", "OH NO\nLEVEL 1 FAILED", "Level_1F", "1", -3, 3},
      {std::numeric_limits<int32_t>::min(), EGlobal::Win, "1", "UIWinPopUp",
       "WOW LEVEL 1\nCOMPLETED!", "Level_2F", "2", 1, 1},
      // At the top the count stands still and every number shown agrees.
      {kMax - 1, EGlobal::Win, "2147483647", "UIWinPopUp", "WOW LEVEL 2147483647\nCOMPLETED!",
       "Level_3F", "2147483647", kMax},
      {kMax, EGlobal::Win, "2147483647", "UIWinPopUp", "WOW LEVEL 2147483647\nCOMPLETED!",
       "Level_3F", "2147483647", kMax},
      {kMax, EGlobal::Lose, "2147483647", "UILosePopUp", "OH NO\nLEVEL 2147483647 FAILED",
       "Level_3F", "2147483647", kMax},
  };
  for (const Case& c : cases) {
    std::map<std::string, int32_t> stored;
    if (c.stored) stored["level"] = *c.stored;
    UiGame ui(stored);
    const std::string label = std::string(c.popUp) + " from " +
                              (c.stored ? std::to_string(*c.stored) : std::string("none"));
    EXPECT_EQ(ui.HudNumber(), c.hudBefore) << label;

    ui.game.dispatcher().Dispatch(c.result);
    engine::GameObject* popUp = ui.WaitFor(c.popUp, 3);
    ASSERT_NE(popUp, nullptr) << label;
    engine::Button* button = nullptr;
    engine::Text* title = nullptr;
    if (auto* win = popUp->GetComponent<UIWinPopUpView>()) {
      button = win->nextButton.Get();
      title = win->topText.Get();
    } else if (auto* lose = popUp->GetComponent<UILosePopUpView>()) {
      button = lose->retryButton.Get();
      title = lose->topText.Get();
    }
    ASSERT_TRUE(button && title) << label;
    EXPECT_EQ(title->text, c.title) << label;
    EXPECT_EQ(ui.HudNumber(), c.hudBefore) << "the HUD stays under the pop-up, " << label;

    const size_t hapticsBefore = ui.haptics.size();
    const size_t journal = ui.game.dispatched.size();
    ui.Tap(*button);
    ASSERT_EQ(ui.haptics.size(), hapticsBefore + 1) << label;
    EXPECT_EQ(ui.haptics.back(), engine::HapticKind::MediumImpact) << label;
    // The button's own dispatches, in order, with the stage load between.
    std::vector<std::string> keys;
    for (size_t i = journal; i < ui.game.dispatched.size(); ++i) {
      const std::string& d = ui.game.dispatched[i];
      if (d == "EGlobal.WorldDestroy" || d == "EGlobal.StageLoad" || d == "EGlobal.UIHUDHide" ||
          d.find("PopUpHide") != std::string::npos)
        keys.push_back(d);
    }
    const std::string hide =
        c.result == EGlobal::Win ? "EGlobal.UIWinPopUpHide" : "EGlobal.UILosePopUpHide";
    EXPECT_EQ(keys, (std::vector<std::string>{"EGlobal.WorldDestroy", "EGlobal.StageLoad",
                                              "EGlobal.UIHUDHide", hide}))
        << label;
    // A retry loads the same template a second time, Next the next one.
    EXPECT_EQ(
        ui.game.Dispatched(std::string("EGlobal.PrefabLoad Prefabs/Levels/") + c.nextTemplate),
        c.result == EGlobal::Lose || c.stored == kMax ? 2 : 1)
        << label;
    EXPECT_EQ(ui.game.settings().GetInt("level", -99), c.storedAfter) << label;

    // The frame is over: one HUD, one world, no pop-up.
    EXPECT_EQ(ui.Count("UIHUD"), 1) << label;
    EXPECT_EQ(ui.Count("World"), 1) << label;
    EXPECT_EQ(ui.Count(c.popUp), 0) << label;
    EXPECT_EQ(ui.HudNumber(), c.hudAfter) << label;
    EXPECT_EQ(ui.game.log.Errors("setting \"level\""), c.badCountLines) << label;
    EXPECT_EQ(ui.game.log.Errors(), c.badCountLines) << label;
  }
}

// At the HUD hide two objects named "UIHUD" exist; the finished stage's goes,
// and from that moment the new stage's progress reaches only the new HUD.
TEST(HudAndPopUps, TheRestartRemovesTheOlderHudAndOnlyTheNewOneHearsProgress) {
  UiGame ui;
  ui.game.dispatcher().Dispatch(EGlobal::Lose);
  engine::GameObject* popUp = ui.WaitFor("UILosePopUp", 2);
  ASSERT_NE(popUp, nullptr);
  engine::Ref<UIHUDView> oldHud(ui.Hud());
  ASSERT_TRUE(oldHud);
  oldHud->distanceSlider->value = 0.25f;

  popUp->GetComponent<UILosePopUpView>()->Retry();  // as the button does, within one frame
  std::vector<engine::GameObject*> huds = ui.game.scene.FindAll("UIHUD");
  ASSERT_EQ(huds.size(), 1u) << "the older HUD is hidden at once";
  UIHUDView* newHud = huds[0]->GetComponent<UIHUDView>();
  ASSERT_NE(newHud, oldHud.Get()) << "the HUD the restart made stays";
  EXPECT_GT(huds[0]->id(), oldHud->gameObject().id());
  EXPECT_EQ(ui.Count("UIHUD"), 2) << "the older one goes at the end of the frame";

  ui.Progress(0.6f);
  EXPECT_EQ(newHud->distanceSlider->value, 0.6f);
  EXPECT_EQ(oldHud->distanceSlider->value, 0.25f) << "the hidden HUD took the new stage's progress";

  ui.game.Tick(1, kFrame);
  EXPECT_FALSE(oldHud);
  EXPECT_EQ(ui.Count("UIHUD"), 1);
  // The new level reports every frame; the HUD shows each value as it comes.
  std::vector<float> reported;
  struct Recorder {
    std::vector<float>* out;
    void On(engine::ioc::EventRecord& r) { out->push_back(std::any_cast<float>(r.payload())); }
  } recorder{&reported};
  ui.game.dispatcher().AddListener(EGlobal::PlayerDistanceToFinishChange, &recorder, &Recorder::On);
  ui.game.Tick(3, kFrame);
  ui.game.dispatcher().RemoveListener(EGlobal::PlayerDistanceToFinishChange, &recorder,
                                      &Recorder::On);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(ui.Hud()->distanceSlider->value, reported.back());
  EXPECT_EQ(ui.game.log.Errors(), 0);
}

TEST(HudAndPopUps, APressDuringTheHapticsLockOutIsSilentButStillReloadsTheStage) {
  UiGame ui;
  ui.game.dispatcher().Dispatch(EGlobal::Win);
  engine::GameObject* popUp = ui.WaitFor("UIWinPopUp", 3);
  ASSERT_NE(popUp, nullptr);
  auto haptics = ui.game.context().injectionBinder().Get<IHapticsService>();
  ASSERT_TRUE(haptics);
  haptics->Haptic(engine::HapticKind::LightImpact);  // the lock-out starts now
  const size_t played = ui.haptics.size();
  const int stageLoads = ui.game.Dispatched("EGlobal.StageLoad");

  ui.Tap(*popUp->GetComponent<UIWinPopUpView>()->nextButton);
  EXPECT_EQ(ui.haptics.size(), played) << "no vibration within the lock-out";
  EXPECT_EQ(ui.game.Dispatched("EGlobal.StageLoad"), stageLoads + 1);
  EXPECT_NE(ui.game.scene.Find("Level_2F"), nullptr);
  EXPECT_EQ(ui.HudNumber(), "2");
  EXPECT_EQ(ui.Count("UIWinPopUp"), 0);
}

TEST(HudAndPopUps, ProgressReachesTheSliderUnchanged) {
  UiGame ui;
  UIHUDView* hud = ui.Hud();
  ASSERT_NE(hud, nullptr);
  engine::Slider& slider = *hud->distanceSlider;
  struct Case {
    float progress, drawn;
  };
  for (const Case& c : {Case{0.4f, 0.4f}, Case{1.35f, 1}, Case{-0.2f, 0}, Case{1.0f, 1}}) {
    ui.Progress(c.progress);
    EXPECT_EQ(slider.value, c.progress);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), c.drawn) << "drawn clamped for " << c.progress;
  }
}

// A show command run outside its sequence finds no model dictionary: the
// pop-up is shown, button attached, with the title authored on it.
TEST(HudAndPopUps, APopUpShownWithoutALevelKeepsItsAuthoredTitle) {
  UiGame ui;
  UIWinPopUpShowCommand command;
  ui.game.context().injectionBinder().Inject(command);
  command.eventData =
      std::make_shared<engine::ioc::EventRecord>(EGlobal::UIWinPopUpShow, std::any());
  command.Execute();
  engine::GameObject* popUp = ui.game.scene.Find("UIWinPopUp");
  ASSERT_NE(popUp, nullptr);
  auto* view = popUp->GetComponent<UIWinPopUpView>();
  ASSERT_TRUE(view && view->topText && view->nextButton);
  EXPECT_EQ(view->topText->text, "WOW LEVEL 1\nCOMPLETED!");
  EXPECT_EQ(view->nextButton->onClick.listenerCount(), 1u) << "Next is attached at registration";
  EXPECT_EQ(ui.game.log.Errors(), 0);
}

}  // namespace
