/*
 * Records what reaches the SDK's progression observer as short strings such as "start 1", and
 * moves the stored "level" setting between calls to see which number each event carries. The
 * service reads that setting when an event is sent, so the order of the events and of the changes
 * to the setting decides the result. A separate test without the fixture never touches the SDK
 * startup module and counts the logged error instead.
 */
#include "services/analytics_service.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "core/coroutine_service.h"
#include "platform/publisher/publisher.h"
#include "platform/settings/settings.h"

namespace {

struct AnalyticsServiceTest : ::testing::Test {
  AnalyticsServiceTest() {
    scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>().AddObserver(
        [this](Quillfen::SorbSDK::ProgressionEvent e, int32_t level) {
          sent.push_back(std::string(Quillfen::SorbSDK::ProgressionEventName(e)) + " " +
                         std::to_string(level));
        });
    injector.BindSingleton<ICoroutineService, CoroutineService>();
    injector.BindSingleton<IAnalyticsService, AnalyticsService>();
    service = injector.Get<IAnalyticsService>();
  }
  // The downcast holds because the constructor binds IAnalyticsService to AnalyticsService;
  // binding another class there would make it undefined behaviour.
  AnalyticsService& analytics() { return *static_cast<AnalyticsService*>(service.get()); }
  engine::Scene scene;
  // Declared after the scene they refer to, so log, injector and service are destroyed before it.
  engine::LogCapture log{scene.log()};
  engine::ioc::Injector injector{scene};
  engine::ioc::Injected<IAnalyticsService> service;
  std::vector<std::string> sent;
};

TEST_F(AnalyticsServiceTest, EventsCarryTheLevelsWonPlusOne) {
  struct Case {
    std::optional<int32_t> stored;
    int32_t number;
  };
  engine::Settings& settings = scene.Module<engine::Settings>();
  // A negative count plays as 0; the top count still gives a 32-bit number.
  for (const Case& c : {Case{std::nullopt, 1}, Case{0, 1}, Case{4, 5}, Case{-4, 1},
                        Case{std::numeric_limits<int32_t>::max(), 2147483647}}) {
    if (c.stored) {
      settings.SetInt("level", *c.stored);
    } else {
      settings.DeleteKey("level");
    }
    EXPECT_EQ(analytics().GetLevel(), c.number);
    EXPECT_EQ(settings.HasKey("level"), c.stored.has_value());  // reading creates nothing
  }
  // First run: a start, then the win of that level, then the next start;
  // a loss and a retry keep the number.
  settings.SetInt("level", 0);
  // The win is sent while the setting still holds 0, so it reads "complete 1"; raising the setting
  // first would have made it "complete 2".
  service->LevelStartEvent();
  service->LevelWinEvent();
  settings.SetInt("level", 1);
  service->LevelStartEvent();
  service->LevelLoseEvent();
  service->LevelStartEvent();
  EXPECT_EQ(sent,
            (std::vector<std::string>{"start 1", "complete 1", "start 2", "failed 2", "start 2"}));
}

TEST(AnalyticsServiceWithoutSdk, AnEventWithoutTheSdkIsAnErrorLineNotAFailure) {
  engine::Scene scene;
  engine::LogCapture log(scene.log());
  engine::ioc::Injector injector(scene);
  injector.BindSingleton<IAnalyticsService, AnalyticsService>();
  ASSERT_EQ(Quillfen::SorbSDK::QuillfenSDK::Analytics(), nullptr);
  injector.Get<IAnalyticsService>()->LevelWinEvent();
  // Nothing is stored in this scene, so the line names level 1.
  EXPECT_EQ(log.Errors("QuillfenSDK.Analytics is not set up: level 1"), 1);
}

}  // namespace
