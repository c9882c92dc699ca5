#include "input/input_swipe_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/core_types.h"
#include "core/e_global.h"
#include "input/touch/touch_input_handler.h"
#include "input/touch/touch_manager.h"
#include "platform/input/input.h"
#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

namespace {

using engine::TouchPhase;
using engine::TouchReport;
using engine::Vec2;
using QuillfenTools::TouchInput::TouchInputHandler;
using QuillfenTools::TouchInput::TouchManager;
using QuillfenTools::TouchInput::TouchManagerSettings;
using Journal = std::vector<std::string>;

constexpr float kFrame = 1.0f / 60;

TouchReport Began(int32_t id, Vec2 at) {
  return {id, TouchPhase::Began, at};
}
TouchReport Moved(int32_t id, Vec2 at) {
  return {id, TouchPhase::Moved, at};
}
TouchReport Ended(int32_t id) {
  return {id, TouchPhase::Ended, std::nullopt};
}
TouchReport Cancelled(int32_t id) {
  return {id, TouchPhase::Cancelled, std::nullopt};
}

// The swipe service on a real tracker and the scene's input, with the
// service injected the way the context injects it. Every dispatch on the
// context dispatcher is journalled as "<member>@<frame>" ("SwipeUp@3").
struct SwipeRig {
  explicit SwipeRig(float dpi = 320, int maxTouches = 1) {
    scene.log().SetEchoToStderr(false);
    RegisterCoreTypes(scene.Module<engine::TypeRegistry>());
    input.SetScreen({1080, 1920, dpi});
    TouchManagerSettings settings;
    settings.MaxSimultaneousTouch = maxTouches;
    scene.Module<QuillfenTools::TouchInput::TouchInputState>().touchManager =
        std::make_unique<TouchManager>(settings, input);

    observers.Add([this](const engine::ioc::EventRecord& record) {
      std::string name = engine::ioc::KeyName(record.key(), scene.Module<engine::TypeRegistry>());
      name = name.substr(name.find('.') + 1);
      journal.push_back(name + "@" + std::to_string(scene.time().frameCount()));
    });
    injector.BindNamed(std::string(engine::ioc::kContextDispatcher), dispatcher);
    injector.BindSingleton<IInputService, InputSwipeService>();
    service = static_cast<InputSwipeService*>(injector.Get<IInputService>().get());
    service->Init();
  }
  TouchManager& tracker() { return *TouchInputHandler::TOUCH_MANAGER(scene); }

  /// Runs one frame with `reports`; returns the dispatches it made.
  Journal Frame(const std::vector<TouchReport>& reports = {}, float seconds = kFrame) {
    for (auto& r : reports) input.Queue(0, r);
    const size_t before = journal.size();
    scene.Tick(seconds);
    tracker().UpdateTouch();
    return Journal(journal.begin() + static_cast<long>(before), journal.end());
  }
  /// Only the swipe events of `j`, without frames.
  static Journal Swipes(const Journal& j) {
    Journal out;
    for (const auto& e : j)
      if (e.rfind("Swipe", 0) == 0) out.push_back(e.substr(0, e.find('@')));
    return out;
  }

  engine::Scene scene;
  engine::Input& input = scene.Module<engine::Input>();
  engine::ioc::DispatchObservers observers;
  std::shared_ptr<engine::ioc::Dispatcher> dispatcher =
      std::make_shared<engine::ioc::Dispatcher>(&observers);
  engine::ioc::Injector injector{scene};
  InputSwipeService* service = nullptr;
  Journal journal;
};

TEST(SwipeThreshold, IsOnePointFiveMillimetresOfTheScreensDensity) {
  EXPECT_FLOAT_EQ(InputSwipeService::SwipeThreshold(320), 320 * 0.15f / 2.54f);  // ~18.9 px
  EXPECT_FLOAT_EQ(InputSwipeService::SwipeThreshold(100), 100 * 0.15f / 2.54f);  // ~5.9 px
  // A screen that does not know its density is taken as an ordinary phone's.
  EXPECT_FLOAT_EQ(InputSwipeService::SwipeThreshold(0), InputSwipeService::SwipeThreshold(160));
}

// Each frame's own movement is measured, never the distance from the start.
TEST(SwipeThreshold, AtThreeHundredTwentyDpiEighteenPixelsAFrameNeverSwipesNineteenDoes) {
  SwipeRig rig(320);
  rig.Frame({Began(0, {100, 100})});
  Journal all;
  for (int i = 1; i <= 20; ++i) {  // 360 px in all, 18 px at a time
    for (const auto& e : rig.Frame({Moved(0, {100, 100 + 18.0f * i})})) all.push_back(e);
  }
  EXPECT_EQ(SwipeRig::Swipes(all), Journal{});
  const int64_t frame = rig.scene.time().frameCount() + 1;
  const Journal j = rig.Frame({Moved(0, {100, 100 + 18.0f * 20 + 19})});
  EXPECT_EQ(j, (Journal{"TouchHeld@" + std::to_string(frame), "SwipeUp@" + std::to_string(frame)}));
}

// The threshold is a distance per 1/60 s of real time, so the finger speed
// that swipes is the same on a 60, 120 or 144 Hz display (at 60 Hz it is
// the movement of one frame, as it always was).
TEST(SwipeThreshold, NeedsTheSameFingerSpeedAtEveryRefreshRate) {
  const float threshold = InputSwipeService::SwipeThreshold(320);  // ~18.9 px per 1/60 s
  struct Case {
    float perSixtieth;  // pixels the finger covers in 1/60 s, at constant speed
    bool swipes;
  };
  const Case speeds[] = {
      {18.0f, false}, {threshold - 0.2f, false}, {threshold + 0.2f, true}, {19.5f, true}};
  for (int hz : {60, 120, 144}) {
    for (const Case& c : speeds) {
      SCOPED_TRACE(std::to_string(hz) + " Hz, " + std::to_string(c.perSixtieth) + " px per 1/60 s");
      SwipeRig rig(320);
      const float frame = 1.0f / static_cast<float>(hz);
      const float perFrame = c.perSixtieth * 60 / static_cast<float>(hz);
      rig.Frame({Began(0, {100, 100})}, frame);
      Journal all;
      for (int i = 1; i <= hz / 4; ++i) {  // a quarter of a second up the screen
        for (const auto& e : rig.Frame({Moved(0, {100, 100 + perFrame * i})}, frame))
          all.push_back(e);
      }
      EXPECT_EQ(SwipeRig::Swipes(all), c.swipes ? Journal{"SwipeUp"} : Journal{});
    }
  }
}

// The window is real time: the tutorial's slowed clock changes nothing.
TEST(SwipeThreshold, ASlowedGameClockDoesNotChangeIt) {
  SwipeRig rig(320);
  rig.scene.time().SetTimeScale(0.01f);
  rig.Frame({Began(0, {100, 100})});
  Journal all;
  for (int i = 1; i <= 10; ++i) {
    for (const auto& e : rig.Frame({Moved(0, {100, 100 + 18.0f * i})})) all.push_back(e);
  }
  EXPECT_EQ(SwipeRig::Swipes(all), Journal{});
  EXPECT_EQ(SwipeRig::Swipes(rig.Frame({Moved(0, {100, 100 + 180 + 19})})), Journal{"SwipeUp"});
}

// A finger path the platform sees every 1/240 s, with the moment of each
// sight: it lands at (500, 100) at 50 ms, rests, moves straight up at
// `mmPerSecond` for `moveSeconds` from 250 ms, rests, and lifts at 600 ms.
struct Flick {
  float mmPerSecond;
  double moveSeconds;
  static constexpr double kLand = 0.05, kMove = 0.25, kLift = 0.6, kSight = 1.0 / 240;
  static constexpr float kPixelsPerMm = 10;  // a screen of 254 dpi: the threshold is 15 px

  Vec2 At(double t) const {
    const double moving = std::clamp(t - kMove, 0.0, moveSeconds);
    return {500, 100 + static_cast<float>(moving) * mmPerSecond * kPixelsPerMm};
  }
  /// Plays the flick in frames of `frameSeconds`; returns "<swipe>@<frame end, ms>".
  Journal Play(double frameSeconds) const {
    SwipeRig rig(254);
    rig.input.SetSourceClock([&rig] { return rig.scene.time().unscaledTime(); });
    Journal swipes;
    double seen = kLand;  // the next sight
    bool lifted = false;
    while (!lifted || rig.input.touchCount() > 0) {
      const double end = rig.scene.time().unscaledTime() + static_cast<float>(frameSeconds);
      std::vector<TouchReport> reports;
      for (; !lifted && seen <= end; seen += kSight) {
        const TouchPhase phase = seen == kLand   ? TouchPhase::Began
                                 : seen >= kLift ? TouchPhase::Ended
                                                 : TouchPhase::Moved;
        reports.push_back({0, phase, At(seen), seen});
        lifted = phase == TouchPhase::Ended;
      }
      for (const auto& e : SwipeRig::Swipes(rig.Frame(reports, static_cast<float>(frameSeconds))))
        swipes.push_back(e + "@" + std::to_string(std::lround(end * 1000)));
    }
    return swipes;
  }
};

// The same finger movement at 10, 30, 60, 120 and 144 frames a second: a
// swipe exactly when some 1/60 s of it covers 1.5 mm (90 mm/s held for
// 1/60 s), in the frame that sees that moment.
TEST(SwipeAtAnyFrameRate, TheSameFingerMovementSwipesAtEveryFrameRate) {
  const struct {
    Flick flick;
    bool swipes;
  } cases[] = {
      {{60, 0.3}, false},     // a slow drag of 18 mm
      {{85, 0.2}, false},     // just too slow: 1.42 mm per 1/60 s
      {{95, 0.2}, true},      // just fast enough: 1.58 mm per 1/60 s
      {{300, 0.05}, true},    // the bot's flick: 15 mm in 50 ms
      {{400, 0.01}, true},    // 4 mm in 10 ms, over in a fraction of a slow frame
      {{300, 0.004}, false},  // 1.2 mm in all: a twitch, however quick
  };
  for (const auto& c : cases) {
    // The moment the first 1/60 s covers 1.5 mm: 1.5 mm at the flick's speed.
    const double hit = Flick::kMove + 1.5 / c.flick.mmPerSecond;
    for (int hz : {10, 30, 60, 120, 144}) {
      SCOPED_TRACE(testing::Message() << c.flick.mmPerSecond << " mm/s for " << c.flick.moveSeconds
                                      << " s at " << hz << " Hz");
      const double frame = 1.0 / hz;
      const Journal swipes = c.flick.Play(frame);
      if (!c.swipes) {
        EXPECT_EQ(swipes, Journal{});
        continue;
      }
      ASSERT_EQ(swipes.size(), 1u);
      EXPECT_EQ(swipes[0].substr(0, swipes[0].find('@')), "SwipeUp");
      // In the frame that saw it: the first frame ending at or after it
      // (the sight that shows it may be up to 1/240 s later).
      const double end = std::stod(swipes[0].substr(swipes[0].find('@') + 1)) / 1000;
      EXPECT_GE(end, hit - 0.001);
      EXPECT_LT(end, hit + frame + Flick::kSight + 0.001);
    }
  }
}

// A flick that lands, moves and lifts inside one 100 ms frame is seen whole
// by that frame: its landing already swipes; the lift follows a frame later.
TEST(SwipeAtAnyFrameRate, AWholeSwipeInsideOneLongFrameIsRecognised) {
  SwipeRig rig(254);
  std::vector<TouchReport> frame;
  TouchReport land = Began(0, {500, 500});
  land.within = 0.2f;
  frame.push_back(land);
  for (int k = 1; k <= 8; ++k) {  // 8 mm to the left in 40 ms
    TouchReport move = Moved(0, {500 - 10.0f * k, 500});
    move.within = 0.2f + 0.05f * static_cast<float>(k);
    frame.push_back(move);
  }
  TouchReport lift = Ended(0);
  lift.within = 0.7f;
  frame.push_back(lift);
  EXPECT_EQ(rig.Frame(frame, 0.1f), (Journal{"TouchDown@1", "SwipeLeft@1"}));
  EXPECT_EQ(rig.Frame({}, 0.1f), (Journal{"TouchTap@2", "TouchUp@2"}));
}

TEST(SwipeDirection, SectorsAreFixedAndNotSymmetric) {
  const struct {
    Vec2 move;
    const char* swipe;
  } cases[] = {
      {{10, 10}, "SwipeRight"},     // 45 degrees
      {{10, 17}, "SwipeRight"},     // ~59.5
      {{10, 18}, "SwipeUp"},        // ~61
      {{0, 10}, "SwipeUp"},         // 90
      {{-10, 10}, "SwipeLeft"},     // 135
      {{-17, -10}, "SwipeLeft"},    // ~210
      {{-4, -11}, "SwipeDown"},     // ~250
      {{10, -8}, "SwipeRight"},     // ~321
      {{10, -10.1f}, "SwipeDown"},  // just below 315
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.move.x << "," << c.move.y);
    SwipeRig rig(100);
    rig.Frame({Began(0, {500, 500})});
    EXPECT_EQ(SwipeRig::Swipes(rig.Frame({Moved(0, Vec2(500, 500) + c.move)})), Journal{c.swipe});
  }
}

TEST(SwipeDirection, AFrameWithoutMovementNeverSwipesWhateverTheDensity) {
  for (float dpi : {320.0f, 0.0f}) {
    SwipeRig rig(dpi);
    rig.Frame({Began(0, {500, 500})});
    Journal all;
    for (int i = 0; i < 5; ++i)
      for (const auto& e : rig.Frame()) all.push_back(e);  // stationary
    EXPECT_EQ(SwipeRig::Swipes(all), Journal{}) << dpi;
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& e) { return e.rfind("TouchHeld", 0) == 0; }),
              5)
        << dpi;
  }
}

TEST(OneSwipePerTouch, FurtherMovementIsIgnoredUntilTheFingerLifts) {
  for (const TouchReport& lift : {Ended(0), Cancelled(0)}) {
    SCOPED_TRACE(engine::TouchPhaseName(lift.phase));
    SwipeRig rig;
    rig.Frame({Began(0, {500, 500})});
    EXPECT_EQ(SwipeRig::Swipes(rig.Frame({Moved(0, {560, 500})})), Journal{"SwipeRight"});
    // Reversing without lifting: a strong movement, but this touch has swiped.
    EXPECT_EQ(SwipeRig::Swipes(rig.Frame({Moved(0, {460, 500})})), Journal{});
    EXPECT_EQ(SwipeRig::Swipes(rig.Frame({Moved(0, {460, 600})})), Journal{});
    EXPECT_TRUE(rig.service->isSwipeProcessed);
    // A cancelled touch is finished like a release, so the next touch swipes.
    rig.Frame({lift});
    EXPECT_FALSE(rig.service->isSwipeProcessed);
    rig.Frame({Began(0, {500, 500})});
    EXPECT_EQ(SwipeRig::Swipes(rig.Frame({Moved(0, {440, 500})})), Journal{"SwipeLeft"});
  }
}

TEST(OneSwipePerTouch, ALandingDoesNotClearTheLatchOnlyARelease) {
  SwipeRig rig(320, /*maxTouches=*/2);
  rig.Frame({Began(0, {500, 500})});
  EXPECT_EQ(SwipeRig::Swipes(rig.Frame({Moved(0, {500, 560})})), Journal{"SwipeUp"});
  rig.Frame({Began(1, {800, 800})});  // a second finger lands
  EXPECT_EQ(SwipeRig::Swipes(rig.Frame({Moved(1, {800, 860})})), Journal{});
  rig.Frame({Ended(0)});  // any release clears it, even of the other finger
  EXPECT_EQ(SwipeRig::Swipes(rig.Frame({Moved(1, {800, 740})})), Journal{"SwipeDown"});
}

TEST(TouchEvents, AFlickAndAStillFingerComeInTrackerOrderWithTapBeforeRelease) {
  SwipeRig rig;
  Journal flick;
  for (const auto& frame :
       {std::vector<TouchReport>{Began(3, {500, 500})},
        std::vector<TouchReport>{Moved(3, {500, 440})}, std::vector<TouchReport>{Ended(3)}}) {
    for (auto& e : rig.Frame(frame)) flick.push_back(e.substr(0, e.find('@')));
  }
  EXPECT_EQ(flick, (Journal{"TouchDown", "TouchHeld", "SwipeDown", "TouchTap", "TouchUp"}));

  Journal still;
  rig.Frame({Began(4, {500, 500})});
  for (int i = 0; i < 30; ++i) rig.Frame();  // half a second: too long for a tap
  for (auto& e : rig.Frame({Ended(4)})) still.push_back(e.substr(0, e.find('@')));
  EXPECT_EQ(still, Journal{"TouchUp"});
}

TEST(TouchEvents, PayloadsAreCopiesOfTheFingerRecord) {
  SwipeRig rig;
  std::vector<QuillfenTools::TouchInput::FingerTouch> seen;
  struct Listener {
    std::vector<QuillfenTools::TouchInput::FingerTouch>* seen;
    void On(engine::ioc::EventRecord& r) {
      seen->push_back(std::any_cast<QuillfenTools::TouchInput::FingerTouch>(r.payload()));
    }
  } listener{&seen};
  for (EGlobal key : {EGlobal::TouchDown, EGlobal::TouchHeld, EGlobal::TouchTap, EGlobal::TouchUp})
    rig.dispatcher->AddListener(key, &listener, &Listener::On);
  rig.Frame({Began(7, {500, 500})});
  rig.Frame({Moved(7, {530, 520})});
  rig.Frame({Ended(7)});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].ID, 7);
  EXPECT_EQ(seen[1].ScreenPosition, Vec2(530, 520));
  EXPECT_EQ(seen[1].PreviousScreenPosition, Vec2(500, 500));
  EXPECT_EQ(seen[3].StartPosition, Vec2(500, 500));
}

TEST(Lifetime, AServiceThatGoesTakesItsHandlersOffTheTracker) {
  SwipeRig rig;
  TouchManager& tracker = rig.tracker();
  EXPECT_EQ(tracker.OnTouchHeld.size(), 1u);
  rig.service->Init();  // each Init hangs the handlers on again
  EXPECT_EQ(tracker.OnTouchHeld.size(), 2u);
  {
    engine::ioc::Injector other(rig.scene);
    other.BindSingleton<IInputService, InputSwipeService>();
    other.Get<IInputService>()->Init();
    EXPECT_EQ(tracker.OnTouchDown.size(), 3u);
  }
  EXPECT_EQ(tracker.OnTouchDown.size(), 2u);
  EXPECT_EQ(tracker.OnTouchUp.size(), 2u);
  EXPECT_EQ(tracker.OnTap.size(), 2u);
  EXPECT_EQ(tracker.OnTouchHeld.size(), 2u);
}

TEST(Lifetime, WithoutATrackerInitSaysSoAndNothingBreaks) {
  engine::Scene scene;
  engine::LogCapture log(scene.log());
  engine::ioc::Injector injector(scene);
  injector.BindSingleton<IInputService, InputSwipeService>();
  injector.Get<IInputService>()->Init();
  EXPECT_EQ(log.Errors("no touch tracker"), 1);
}

}  // namespace
