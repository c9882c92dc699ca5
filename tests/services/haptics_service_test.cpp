#include "services/haptics_service.h"

#include <gtest/gtest.h>

#include "core/coroutine_service.h"
#include "platform/haptics/haptics.h"

namespace {

// The service as the context builds it: injected, with the routine host up.
struct HapticsServiceTest : ::testing::Test {
  HapticsServiceTest() {
    injector.BindSingleton<ICoroutineService, CoroutineService>();
    injector.BindSingleton<IHapticsService, HapticsService>();
    injector.Get<ICoroutineService>()->Init();
    service = injector.Get<IHapticsService>();
    scene.Module<engine::Haptics>().AddObserver(
        [this](engine::HapticKind k) { played.push_back(k); });
  }
  // Ticks in steps of 1/60 s; the 1e-9 of slack keeps rounding in the summed time from costing an
  // extra frame.
  void RunRealSeconds(double seconds) {
    const double until = scene.time().unscaledTime() + seconds;
    while (scene.time().unscaledTime() < until - 1e-9) scene.Tick(1.0f / 60);
  }
  engine::Scene scene;
  engine::LogCapture log{scene.log()};
  engine::ioc::Injector injector{scene};
  engine::ioc::Injected<IHapticsService> service;
  std::vector<engine::HapticKind> played;
};

TEST_F(HapticsServiceTest, OneHapticPerHalfSecondOfGameTime) {
  service->Haptic(engine::HapticKind::MediumImpact);
  RunRealSeconds(0.25);
  service->Haptic(engine::HapticKind::Success);  // inside the lock-out: dropped
  RunRealSeconds(0.3);
  service->Haptic(engine::HapticKind::Failure);  // 0.55 s after the first
  EXPECT_EQ(played, (std::vector<engine::HapticKind>{engine::HapticKind::MediumImpact,
                                                     engine::HapticKind::Failure}));
  EXPECT_EQ(log.Infos("haptic MediumImpact"), 1);  // played through the engine's device
}

TEST_F(HapticsServiceTest, TheLockOutRunsOnTheScaledClock) {
  // Half a second of game time now takes 50 real seconds: after 49.5 s only 0.495 s have passed
  // and the request is dropped, after 50.5 s it is 0.505 s and the next one plays.
  scene.time().SetTimeScale(0.01f);  // a tutorial's slow-down
  service->Haptic(engine::HapticKind::MediumImpact);
  RunRealSeconds(49.5);
  service->Haptic(engine::HapticKind::MediumImpact);
  EXPECT_EQ(played.size(), 1u);
  RunRealSeconds(1.0);
  service->Haptic(engine::HapticKind::MediumImpact);
  EXPECT_EQ(played.size(), 2u);
}

TEST(HapticsServiceInstance, TheNewestServiceIsTheInstanceAndOneIsMadeWhenNoneExists) {
  engine::Scene scene;
  {
    auto service = std::make_shared<HapticsService>();
    EXPECT_EQ(&HapticsService::Instance(scene), service.get());
  }
  HapticsService& made = HapticsService::Instance(scene);
  EXPECT_TRUE(made.couldBeUsable);
  EXPECT_EQ(&HapticsService::Instance(scene), &made);
  made.Haptic(engine::HapticKind::Success);  // never injected: nothing to play on, no failure
  EXPECT_TRUE(made.couldBeUsable);
}

// One scene after another in one process: the instance made for the first
// goes with it, and the second has a service of its own.
TEST(HapticsServiceInstance, TheInstanceGoesWithTheSceneItWasMadeFor) {
  std::weak_ptr<HapticsService> first;
  {
    engine::Scene scene;
    first = HapticsService::Instance(scene).weak_from_this();
    EXPECT_FALSE(first.expired());
  }
  EXPECT_TRUE(first.expired());

  engine::Scene second;
  std::weak_ptr<HapticsService> own = HapticsService::Instance(second).weak_from_this();
  EXPECT_FALSE(own.expired());
  {
    // A context's service made meanwhile is the newest; the scene's own stays its own.
    engine::ioc::Injector injector{second};
    injector.BindSingleton<IHapticsService, HapticsService>();
    auto injected = injector.Get<IHapticsService>();
    EXPECT_EQ(&HapticsService::Instance(second), dynamic_cast<HapticsService*>(injected.get()));
  }
  EXPECT_FALSE(own.expired());
}

}  // namespace
