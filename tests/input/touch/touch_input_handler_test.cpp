/*
 * Tests how touch handlers register with a scene, share its one tracker and switch input on and
 * off. Tests build handlers through MakeHandler, queue touch reports on the scene's input and move
 * time on with Frames; results are read from the tracker's events, a recording listener or the
 * captured log. The tracker is kept with the scene and not with a handler, so it outlives the
 * handler whose settings it was made from.
 */
#include "input/touch/touch_input_handler.h"

#include <gtest/gtest.h>

#include <memory>

#include "input/touch/base_touch_input.h"
#include "input/touch/touch_rig.h"
#include "input/touch/touch_types.h"
#include "platform/resources/resources.h"
#include "support/repo_assets.h"
#include "support/scratch_dir.h"

namespace touch_test {
namespace {

using engine::Vec2;
using QuillfenTools::TouchInput::BaseTouchInput;

// Journals the four callbacks a base touch input listens to.
class RecordingInput : public BaseTouchInput {
 public:
  Journal journal;

 protected:
  void OnDown(FingerTouch& f) override { journal.push_back("down " + std::to_string(f.ID)); }
  void OnHeld(FingerTouch& f) override { journal.push_back("held " + std::to_string(f.ID)); }
  void OnUp(FingerTouch& f) override { journal.push_back("up " + std::to_string(f.ID)); }
  void OnTap(FingerTouch& f) override { journal.push_back("tap " + std::to_string(f.ID)); }
};

struct HandlerTest : ::testing::Test {
  HandlerTest() {
    scene.log().SetEchoToStderr(false);
    // Done here so that the tests which load a prefab or a settings document find the touch types
    // already in the scene's registry.
    RegisterTouchTypes(scene.Module<engine::TypeRegistry>());
  }

  // A handler built the way a template builds it: fields first, then it wakes.
  TouchInputHandler& MakeHandler(const char* name, bool autoEnabled,
                                 std::shared_ptr<const TouchManagerSettings> settings =
                                     std::make_shared<const TouchManagerSettings>()) {
    engine::GameObject* object;
    TouchInputHandler* handler;
    {
      // What is built while this guard lives is left asleep. Its scope has to close before Awaken,
      // and both fields have to be set inside it, because waking is when the handler acts on them.
      engine::Scene::Construction building(scene);
      object = &scene.CreateObject(name);
      handler = &object->AddComponent<TouchInputHandler>();
      handler->Settings = std::move(settings);
      handler->autoEnabledOnStart = autoEnabled;
    }
    scene.Awaken(*object);
    return *handler;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Tick(kFrame);
  }

  // Declared before `input` and `log`, which are initialised from it: members are constructed in
  // this order and destroyed in reverse.
  engine::Scene scene;
  engine::Input& input = scene.Module<engine::Input>();
  engine::LogCapture log{scene.log()};
};

TEST_F(HandlerTest, TheNewestHandlerWinsAndDestroysTheOldOnesObject) {
  TouchInputHandler& first = MakeHandler("first", true);
  EXPECT_EQ(TouchInputHandler::Instance(scene), &first);
  EXPECT_TRUE(first.IsInputActive());
  // A Ref turns false once its object is gone, so it can still be asked after the frame that
  // destroys the object; a plain reference could not.
  engine::Ref<engine::GameObject> firstObject(first.gameObject());

  TouchInputHandler& second = MakeHandler("second", false);
  EXPECT_EQ(TouchInputHandler::Instance(scene), &second);
  EXPECT_FALSE(second.IsInputActive());  // waits for Initialise or SetActive
  // Being replaced only marks the old object. It goes at the end of the next frame, which is why
  // one frame runs before the Ref is asked again.
  EXPECT_TRUE(firstObject->isDestroying());
  Frames(1);
  EXPECT_FALSE(firstObject);
  second.Initialise();
  EXPECT_TRUE(second.IsInputActive());
}

TEST_F(HandlerTest, TheTrackerIsMadeOnceFromTheHandlerRegisteredAtTheFirstRequest) {
  // With no handler registered there are no settings to start from, so the answer is null. That
  // early request does not keep a later one from making the tracker.
  EXPECT_EQ(TouchInputHandler::TOUCH_MANAGER(scene), nullptr);
  auto settings = std::make_shared<TouchManagerSettings>();
  settings->MaxSimultaneousTouch = 3;
  MakeHandler("first", true, settings);
  TouchManager* tracker = TouchInputHandler::TOUCH_MANAGER(scene);
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(tracker->settings.MaxSimultaneousTouch, 3);

  auto other = std::make_shared<TouchManagerSettings>();
  other->MaxSimultaneousTouch = 7;
  MakeHandler("second", true, other);
  // The tracker already exists, so the second handler's limit of 7 is not taken over: same
  // pointer, still 3.
  EXPECT_EQ(TouchInputHandler::TOUCH_MANAGER(scene), tracker);
  EXPECT_EQ(tracker->settings.MaxSimultaneousTouch, 3);

  tracker->ActivateMoveTypes();  // changes the tracker's copy, never the loaded asset
  EXPECT_FALSE(settings->useMoveType);
}

TEST_F(HandlerTest, OnlyTheRegisteredActiveHandlerRunsTheTrackerOncePerFrame) {
  TouchInputHandler& first = MakeHandler("first", true);
  int held = 0;
  TouchInputHandler::TOUCH_MANAGER(scene)->OnTouchHeld.Add([&](FingerTouch&) { ++held; });
  // Frame 1 turns this report into a touch down; frames 2 and 3 each fire held for the resting
  // finger, hence 2 after three frames.
  input.Queue(0, Began(0, 10, 10));
  Frames(3);
  EXPECT_EQ(held, 2);

  MakeHandler("second", true);  // the first stays until the end of the next frame
  // Both handlers are alive in the first of these two frames. If each ran the tracker, that frame
  // would add two calls and the count would reach 5, not 4.
  Frames(2);
  EXPECT_EQ(held, 4);
  // The finger is still down, so only the switched-off handler keeps the count at 4.
  TouchInputHandler::Instance(scene)->SetActive(false);
  Frames(2);
  EXPECT_EQ(held, 4);
  (void)first;
}

TEST_F(HandlerTest, MissingOrUnusableSettingsAreReportedAndReplaced) {
  MakeHandler("[TouchInput]", true, nullptr);
  TouchManager* tracker = TouchInputHandler::TOUCH_MANAGER(scene);
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(log.Errors("TouchInputHandler on '[TouchInput]': Settings is not set"), 1);
  // The settings put in place of the missing ones allow a single touch.
  EXPECT_EQ(tracker->settings.MaxSimultaneousTouch, 1);

  // A tracker that exists keeps its settings, so without this reset the limit of -1 would never
  // reach a new one.
  scene.Module<QuillfenTools::TouchInput::TouchInputState>()
      .touchManager.reset();  // as a fresh scene would have it
  auto bad = std::make_shared<TouchManagerSettings>();
  bad->MaxSimultaneousTouch = -1;
  MakeHandler("[TouchInput]", true, bad);
  ASSERT_NE(TouchInputHandler::TOUCH_MANAGER(scene), nullptr);
  EXPECT_EQ(log.Errors("touch settings: MaxSimultaneousTouch is -1"), 1);
}

TEST_F(HandlerTest, DelayedActivationWaitsGameTime) {
  const struct {
    float timeScale;
    // The delay is 4 frames of game time. At scale 1 the fourth frame completes it, so 3 pass with
    // input off; at scale 0.5 a frame adds half as much, so it takes 8 and 7 pass. Both frame
    // lengths are powers of two, so the sums are exact.
    int framesBefore;  // frames that pass with input still off
  } cases[] = {{1, 3}, {0.5f, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeScale);
    scene.time().SetTimeScale(c.timeScale);
    TouchInputHandler& handler = MakeHandler("handler", false);
    handler.SetActiveWithDelay(true, 4 * kFrame);
    Frames(c.framesBefore);
    EXPECT_FALSE(handler.IsInputActive());
    Frames(1);
    EXPECT_TRUE(handler.IsInputActive());
  }
}

TEST_F(HandlerTest, AnyLaterCallCancelsThePendingActivation) {
  struct Case {
    const char* name;
    void (*call)(TouchInputHandler&);
  };
  const Case cases[] = {
      {"SetActive", [](TouchInputHandler& h) { h.SetActive(true); }},
      {"Initialise", [](TouchInputHandler& h) { h.Initialise(); }},
      {"SetActiveWithDelay", [](TouchInputHandler& h) { h.SetActiveWithDelay(true, kFrame); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts out active, so only a pending switch-off that survived the later call could leave
    // input off at the end.
    TouchInputHandler& handler = MakeHandler("handler", true);
    handler.SetActiveWithDelay(false, 2 * kFrame);  // would switch input off
    Frames(1);
    c.call(handler);
    // The switch-off was due one frame after the call. Six frames go well past that, and past the
    // one-frame delay of the SetActiveWithDelay case.
    Frames(6);
    EXPECT_TRUE(handler.IsInputActive());
  }
}

TEST_F(HandlerTest, CursorModeOnlyActsWhenSwitchedOn) {
  TouchInputHandler& handler = MakeHandler("handler", true);
  handler.SetCursorMode(TouchInputHandler::CursorMode::NAV3D);
  EXPECT_FALSE(input.cursorLocked());
  // The checks that follow are EXPECTs, which do not leave the function when they fail, so the
  // line that restores the switch is reached.
  TouchInputHandler::USE_CURSOR_MODE = true;
  handler.SetCursorMode(TouchInputHandler::CursorMode::NAV3D);
  EXPECT_TRUE(input.cursorLocked());
  handler.SetCursorMode(TouchInputHandler::CursorMode::MENU);
  EXPECT_FALSE(input.cursorLocked());
  TouchInputHandler::USE_CURSOR_MODE = false;  // the switch is the process's
}

TEST_F(HandlerTest, ScalingFollowsTheRegisteredHandlerAndTheScreenDensity) {
  TouchManager bare(TouchManagerSettings{}, input);
  input.SetScreen({1000, 1000, 400});
  EXPECT_EQ(bare.CurrentReferenceDpi(), 200);  // no handler
  // Reference density over screen density: 200 / 400.
  EXPECT_EQ(bare.ScalingFactor(), 0.5f);
  auto settings = std::make_shared<TouchManagerSettings>();
  settings->referenceDpi = 160;
  MakeHandler("handler", true, settings);
  TouchManager& tracker = *TouchInputHandler::TOUCH_MANAGER(scene);
  // No expected result is negative, so this start value shows if the callback never ran.
  Vec2 scaled{-1};
  tracker.OnTouchHeld.Add([&](FingerTouch& f) { scaled = f.ScaledDelta(); });
  const struct {
    float dpi;
    // With a reference of 160, a 320 dpi screen gives 0.5 and an 80 dpi screen gives 2. A density
    // of 0 cannot be divided by, and the factor is then 1.
    float factor;
  } cases[] = {{320, 0.5f}, {80, 2}, {0, 1}};
  for (const auto& c : cases) {
    input.SetScreen({1000, 1000, c.dpi});
    EXPECT_EQ(tracker.CurrentReferenceDpi(), 160);
    EXPECT_EQ(tracker.ScalingFactor(), c.factor) << c.dpi;
    // The first argument of Queue counts frames ahead, 0 being the next one: down, move, up. Only
    // the move's frame fires held, so `scaled` ends as that 20 pixel step times the factor: 10, 40
    // and 20.
    input.Queue(0, Began(0, 10, 10));
    input.Queue(1, Moved(0, 30, 10));
    input.Queue(2, Ended(0));
    Frames(3);
    EXPECT_EQ(scaled, Vec2(20 * c.factor, 0)) << c.dpi;
  }
}

TEST_F(HandlerTest, BaseTouchInputListensWhileEnabled) {
  MakeHandler("handler", true);
  auto& listener = scene.CreateObject("listener").AddComponent<RecordingInput>();
  input.Queue(0, Began(0, 10, 10));
  input.Queue(1, Moved(0, 20, 10));
  input.Queue(2, Ended(0));
  Frames(3);
  EXPECT_EQ(listener.journal, (Journal{"down 0", "held 0", "tap 0", "up 0"}));
  listener.SetEnabled(false);
  input.Queue(0, Began(1, 10, 10));
  Frames(1);
  // Still the four entries from before: the touch down of finger 1 passed the disabled listener
  // by.
  EXPECT_EQ(listener.journal.size(), 4u);
  listener.SetEnabled(true);
  input.Queue(0, Ended(1));
  Frames(1);
  // The tracker went on following finger 1 while the listener was off, so its end is reported to
  // the listener although its start was not.
  EXPECT_EQ(listener.journal.back(), "up 1");
}

TEST_F(HandlerTest, ShippedTemplateAndSettingsPlayAScriptedSwipe) {
  auto& resources = scene.Module<engine::Resources>();
  // The real assets of the repository are read, so a change to the shipped prefab or its settings
  // can show up here.
  resources.SetRoot(test_support::RepoAssets());
  engine::GameObject* object = resources.Instantiate("Prefabs/[TouchInput]", nullptr);
  ASSERT_NE(object, nullptr) << (log.lines().empty() ? "" : log.lines().back().text);
  EXPECT_EQ(object->name(), "[TouchInput]");
  TouchInputHandler* handler = object->GetComponent<TouchInputHandler>();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(TouchInputHandler::Instance(scene), handler);
  EXPECT_TRUE(handler->IsInputActive());
  ASSERT_TRUE(handler->Settings);
  EXPECT_EQ(handler->Settings->MaxSimultaneousTouch, 1);

  auto& listener = scene.CreateObject("listener").AddComponent<RecordingInput>();
  Vec2 firstMove{0};
  TouchInputHandler::TOUCH_MANAGER(scene)->OnTouchHeld.Add([&](FingerTouch& f) {
    // Zero means nothing stored yet: the first delta that is not zero is kept and later ones are
    // ignored.
    if (firstMove == Vec2(0)) firstMove = f.ScreenDelta();
  });
  input.Play(
      engine::TouchScript::Parse(
          R"({"screen":{"width":1080,"height":1920,"dpi":320},"events":[{"frame":0,"swipe":"up"}]})",
          "swipe.json")
          .value());
  Frames(engine::ScriptedSwipe::Frames(engine::ScriptedSwipe::kNominalFrameSeconds));
  EXPECT_EQ(listener.journal, (Journal{"down 0", "held 0", "held 0", "held 0", "up 0"}));
  EXPECT_EQ(firstMove.x, 0);
  // 0.15 cm at 320 dpi is 320 * 0.15 / 2.54, about 18.9 pixels.
  EXPECT_GT(firstMove.y, 320 * 0.15f / 2.54f);  // past 1.5 mm in one frame
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(HandlerTest, EverySettingsFieldIsReadUnderItsOwnName) {
  const test_support::ScratchDir dir{"touch-settings"};
  // The single numbers all differ (160, 4, 0.9, 0.3, 0.25), so a field read under another field's
  // name would show.
  dir.Write("Configs/Touch.json", R"({
    "referenceDpi": 160, "useRectZone": false, "touchZoneInverse": true,
    "touchRectArea": [0.1, 0.2, 0.3, 0.4], "MaxSimultaneousTouch": 4,
    "overrideDoubleTouchMode": false, "useTwoFingerTouch": true, "useMoveType": true,
    "moveTypeSensitivity": 0.9, "useDragRestriction": true, "dragTreshold": 0.3, "TapTreshold": 0.25 })");
  dir.Write("Configs/Bad.json", R"({ "MaxSimultaneousTouch": "two" })");
  auto& resources = scene.Module<engine::Resources>();
  resources.SetRoot(dir.path());
  auto s = resources.LoadAsset<TouchManagerSettings>("Configs/Touch");
  ASSERT_TRUE(s) << (log.lines().empty() ? "" : log.lines().back().text);
  EXPECT_EQ(s->referenceDpi, 160);
  EXPECT_FALSE(s->useRectZone);
  EXPECT_TRUE(s->touchZoneInverse);
  EXPECT_EQ(s->touchRectArea, (engine::Rect{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(s->MaxSimultaneousTouch, 4);
  EXPECT_FALSE(s->overrideDoubleTouchMode);
  EXPECT_TRUE(s->useTwoFingerTouch);
  EXPECT_TRUE(s->useMoveType);
  EXPECT_EQ(s->moveTypeSensitivity, 0.9f);
  EXPECT_TRUE(s->useDragRestriction);
  EXPECT_EQ(s->dragTreshold, 0.3f);
  EXPECT_EQ(s->TapTreshold, 0.25f);

  // One value of the wrong type rejects the whole document: the result is null, not settings with
  // a gap, and the log names the file and the key.
  EXPECT_FALSE(resources.LoadAsset<TouchManagerSettings>("Configs/Bad"));
  EXPECT_EQ(log.Errors("Configs/Bad.json at /MaxSimultaneousTouch: expected an integer"), 1);
}

}  // namespace
}  // namespace touch_test
