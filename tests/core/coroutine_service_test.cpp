/*
 * Checks that a routine handed to the coroutine service advances with the scene's frames, apart
 * from any stage, and is dropped when the service has no host. The fixture starts a whole game
 * first, because the start-up makes that host; the last test binds the service by hand to leave it
 * out.
 */
#include <gtest/gtest.h>

#include "core/coroutine_service.h"
#include "core/e_global.h"
#include "core/icoroutine_service.h"
#include "support/game_fixture.h"

namespace {

using game_test::TestGame;

struct CoroutineServiceTest : ::testing::Test {
  CoroutineServiceTest() {
    game.Start();
    service = game.context().injectionBinder().Get<ICoroutineService>();
  }
  TestGame game;
  engine::ioc::Injected<ICoroutineService> service;
};

TEST_F(CoroutineServiceTest, ARoutineRunsToItsFirstWaitAtOnceAndWaitsInGameTime) {
  game.scene.time().SetTimeScale(0.5f);
  int step = 0;
  double resumedAt = -1;
  service->Execute(engine::Routine().Then([&] { step = 1; }).Wait(2).Then([&] {
    step = 2;
    resumedAt = game.scene.time().unscaledTime();
  }));
  EXPECT_EQ(step, 1);
  // 300 frames of 1/60 s are 5 s unscaled but 2.5 s of game time, enough for the 2 s wait.
  game.Tick(60 * 5);
  EXPECT_EQ(step, 2);
  EXPECT_NEAR(resumedAt, 4.0, 0.05);  // 2 s of game time at half speed
}

TEST_F(CoroutineServiceTest, RoutinesOutliveTheStageAndRunIndependently) {
  std::vector<std::string> ends;
  service->Execute(engine::Routine().Wait(1).Then([&] { ends.push_back("one"); }));
  service->Execute(engine::Routine().Wait(0.5f).Then([&] { ends.push_back("half"); }));
  game.dispatcher().Dispatch(EGlobal::WorldDestroy);  // the host is not part of a stage
  // 90 frames are 1.5 s, past both waits; the shorter ends first although it was queued second.
  game.Tick(90);
  EXPECT_EQ(ends, (std::vector<std::string>{"half", "one"}));
}

TEST(CoroutineService, WithoutItsHostARoutineIsDroppedWithAnErrorLine) {
  engine::Scene scene;
  engine::LogCapture log(scene.log());
  engine::ioc::Injector injector(scene);
  injector.BindSingleton<ICoroutineService, CoroutineService>();
  bool ran = false;
  injector.Get<ICoroutineService>()->Execute(engine::Routine().Then([&] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(log.Errors("Init has not run"), 1);
}

}  // namespace
