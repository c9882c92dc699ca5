/*
 * Checks how routines, chains of callbacks and waits started on a host component, advance as the
 * scene ticks. Start runs a chain up to its first wait at once; later steps run from Tick when
 * enough game time or a frame has passed. A chain ends early when it is stopped by handle, when
 * its host is destroyed or deactivated, or when a step throws.
 */
#include "platform/routines/routines.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class Host : public Component {};

struct RoutinesTest : ::testing::Test {
  RoutinesTest() : host(scene.CreateObject("host").AddComponent<Host>()) {
    scene.log().SetEchoToStderr(false);
  }
  void RunFrames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) scene.Tick(dt);
  }
  // Declared before the two references below, which are initialised from it.
  Scene scene;
  Host& host;
  Routines& routines = scene.Module<Routines>();
};

TEST_F(RoutinesTest, RunsToTheFirstWaitAtOnce) {
  int calls = 0;
  routines.Start(host, Routine().Then([&] { ++calls; }).Wait(1).Then([&] { ++calls; }));
  EXPECT_EQ(calls, 1);
  // 59 frames come to about 0.98 s, just short of the wait, and two more to about 1.02 s. Neither
  // check depends on rounding at exactly 1 s.
  RunFrames(59);
  EXPECT_EQ(calls, 1);
  RunFrames(2);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(routines.runningCount(), 0u);
}

TEST_F(RoutinesTest, WaitsInGameTimeUnderATimeScale) {
  scene.time().SetTimeScale(0.5f);
  double resumedAtReal = -1;
  routines.Start(host,
                 Routine().Wait(2).Then([&] { resumedAtReal = scene.time().unscaledTime(); }));
  // At half speed 2 s of game time take 4 s of real time, so 5 s of frames are enough.
  RunFrames(60 * 5);
  EXPECT_NEAR(resumedAtReal, 4.0, 0.05);
}

TEST_F(RoutinesTest, WaitFrameResumesOnTheNextFrame) {
  int64_t ranAt = -1;
  scene.Tick(0.01f);
  int64_t startFrame = scene.time().frameCount();
  routines.Start(host, Routine().WaitFrame().Then([&] { ranAt = scene.time().frameCount(); }));
  scene.Tick(0.01f);
  EXPECT_EQ(ranAt, startFrame + 1);
}

TEST_F(RoutinesTest, TwoRoutinesRunIndependently) {
  int a = 0, b = 0;
  routines.Start(host, Routine().Wait(0.5f).Then([&] { ++a; }));
  routines.Start(host, Routine().Wait(1.0f).Then([&] { ++b; }));
  // 40 frames are about 0.67 s, between the two waits; 30 more make about 1.17 s, past both.
  RunFrames(40);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  RunFrames(30);
  EXPECT_EQ(b, 1);
}

TEST_F(RoutinesTest, StopByHandleAndWithTheHost) {
  int calls = 0;
  RoutineHandle h = routines.Start(host, Routine().Wait(0.1f).Then([&] { ++calls; }));
  EXPECT_TRUE(routines.IsRunning(h));
  routines.Stop(h);
  EXPECT_FALSE(routines.IsRunning(h));
  routines.Start(host, Routine().Wait(0.1f).Then([&] { ++calls; }));
  scene.Destroy(host.gameObject());
  RunFrames(20);
  EXPECT_EQ(calls, 0);
}

TEST_F(RoutinesTest, DeactivatingTheHostStopsItsRoutines) {
  int calls = 0;
  routines.Start(host, Routine().Wait(0.1f).Then([&] { ++calls; }));
  host.gameObject().SetActive(false);
  RunFrames(20);
  // Activating the host again does not bring the routine back: it was stopped, not paused.
  host.gameObject().SetActive(true);
  RunFrames(20);
  EXPECT_EQ(calls, 0);
}

TEST_F(RoutinesTest, AFailingStepEndsOnlyItsRoutine) {
  LogCapture capture(scene.log());
  int calls = 0;
  routines.Start(host,
                 Routine().Wait(0.1f).Then([] { throw std::runtime_error("bad step"); }).Then([&] {
                   ++calls;
                 }));
  routines.Start(host, Routine().Wait(0.1f).Then([&] { ++calls; }));
  RunFrames(20);
  // The one call comes from the second routine; the step after the throw never runs.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(capture.Errors("bad step"), 1);
}

}  // namespace
}  // namespace engine
