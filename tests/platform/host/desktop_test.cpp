// The desktop host: the mouse and the swipe keys as touches, and the window.
// The window test needs a display; ctest runs it under a virtual one
// (xvfb-run), and without one it says so and skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "support/finger_lookup.h"
#include "support/repo_assets.h"

namespace engine {
namespace {

struct TouchesTest : ::testing::Test {
  TouchesTest() {
    scene.log().SetEchoToStderr(false);
    input.SetScreen({540, 960, 96});
  }
  /// The phases of `finger` in each of the next `frames` frames ("-" when absent).
  std::vector<std::string> Phases(int32_t finger, int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
      scene.Tick(1.0f / 60);
      out.push_back(test_support::PhaseOf(input, finger));
    }
    return out;
  }
  Vec2 PositionOf(int32_t finger) const { return test_support::PositionOf(input, finger); }
  Scene scene;
  LogCapture log{scene.log()};
  Input& input = scene.Module<Input>();
  DesktopTouchSource source{input};
};

TEST_F(TouchesTest, MouseIsFingerZeroThroughPressDragAndRelease) {
  source.MouseButton(true, {100, 200});
  EXPECT_EQ(Phases(0, 1), std::vector<std::string>{"began"});
  source.MouseMoved({100, 260});
  source.MouseMoved({100, 300});  // two moves in one frame: the last position counts
  EXPECT_EQ(Phases(0, 2), (std::vector<std::string>{"moved", "stationary"}));
  EXPECT_EQ(PositionOf(0), Vec2(100, 300));
  source.MouseButton(false, {100, 310});
  EXPECT_EQ(Phases(0, 2), (std::vector<std::string>{"ended", "-"}));
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(TouchesTest, QuickFlickWithinOneFrameKeepsItsWay) {
  // Press, drag and release all arrive before the next frame: the landing
  // frame carries the whole path, from the press on; the release follows.
  source.MouseButton(true, {100, 200}, 10.001);
  source.MouseMoved({100, 300}, 10.004);
  source.MouseMoved({100, 400}, 10.008);
  source.MouseButton(false, {100, 400}, 10.012);
  EXPECT_EQ(Phases(0, 1), std::vector<std::string>{"began"});
  ASSERT_EQ(input.touchCount(), 1);
  std::vector<Vec2> path;
  for (const TouchSample& sample : input.GetTouch(0).samples) path.push_back(sample.position);
  EXPECT_EQ(path, (std::vector<Vec2>{{100, 200}, {100, 300}, {100, 400}}));
  EXPECT_EQ(Phases(0, 2), (std::vector<std::string>{"ended", "-"}));
}

TEST_F(TouchesTest, MovingWithoutTheButtonAndRepeatedButtonsAreNotTouches) {
  source.MouseMoved({10, 10});
  source.MouseButton(false, {10, 10});  // a release whose press went elsewhere
  EXPECT_EQ(Phases(0, 2), (std::vector<std::string>{"-", "-"}));
  source.MouseButton(true, {10, 10});
  source.MouseButton(true, {20, 20});  // no second landing
  EXPECT_EQ(Phases(0, 1), std::vector<std::string>{"began"});
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(TouchesTest, LosingTheFocusCancelsAHeldButton) {
  source.MouseButton(true, {50, 50});
  Phases(0, 1);
  source.FocusLost();
  EXPECT_EQ(Phases(0, 2), (std::vector<std::string>{"cancelled", "-"}));
  EXPECT_FALSE(source.mouseDown());
  source.MouseButton(false, {50, 50});  // the late release changes nothing
  EXPECT_EQ(Phases(0, 1), std::vector<std::string>{"-"});
}

TEST_F(TouchesTest, SwipeKeyIsAQuickScriptedTouchBesideTheMouse) {
  source.MouseButton(true, {30, 30});  // a finger held down does not get in the way
  const int32_t finger = source.SwipeKey(SwipeDirection::Up);
  EXPECT_EQ(finger, DesktopTouchSource::kFirstKeyFinger);
  std::vector<std::string> expected = {"began"};
  const int frames = ScriptedSwipe::Frames(ScriptedSwipe::kNominalFrameSeconds);
  for (int i = 0; i < frames - 2; ++i) expected.push_back("moved");
  expected.push_back("ended");
  std::vector<Vec2> path;
  std::vector<std::string> phases;
  for (int i = 0; i < frames; ++i) {
    phases.push_back(Phases(finger, 1)[0]);
    path.push_back(PositionOf(finger));
  }
  EXPECT_EQ(phases, expected);
  EXPECT_EQ(path.front(), Vec2(270, 480));   // lands at the centre
  EXPECT_GT(path.back().y, path.front().y);  // and goes up
  EXPECT_EQ(path.back().x, path.front().x);
  EXPECT_EQ(log.Errors(), 0);
}

// A page's first frame is ticked as one nominal frame, so a key pressed
// right after it is laid out for 60 Hz frames; the page then draws 10 a
// second. Stamped with the key's moment, the swipe is still the 50 ms
// flick it is at 60 Hz, not one stretched over three long frames.
TEST_F(TouchesTest, StampedSwipeKeyKeepsItsSpeedWhenTheFramesAreLongerThanLaidOut) {
  double clock = 10.0;
  input.SetSourceClock([&] { return clock; });
  scene.Tick(float(ScriptedSwipe::kNominalFrameSeconds));
  const int32_t finger = source.SwipeKey(SwipeDirection::Up, clock + 0.005);
  std::vector<TouchSample> path;
  for (int i = 0; i < ScriptedSwipe::Frames(ScriptedSwipe::kNominalFrameSeconds) + 1; ++i) {
    clock += 0.1;
    scene.Tick(0.1f);
    for (const Touch& touch : input.touches()) {
      if (touch.fingerId != finger) continue;
      for (const TouchSample& sample : touch.samples) path.push_back(sample);
    }
  }
  ASSERT_GE(path.size(), 2u);
  const auto furthest = std::max_element(
      path.begin(), path.end(), [](auto& a, auto& b) { return a.position.y < b.position.y; });
  const float travel = 96 * ScriptedSwipe::kMillimetres / 25.4f;
  EXPECT_NEAR(furthest->position.y - path.front().position.y, travel, 0.01f);
  EXPECT_NEAR(furthest->time - path.front().time, ScriptedSwipe::kSeconds, 1e-4);
  EXPECT_EQ(test_support::PhaseOf(input, finger), "-");  // lifted and gone
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(TouchesTest, KeysPressedQuicklyEachGetAFingerUntilAllAreBusy) {
  std::vector<int32_t> fingers;
  for (int i = 0; i < DesktopTouchSource::kKeyFingers; ++i)
    fingers.push_back(source.SwipeKey(SwipeDirection::Left));
  for (int i = 0; i < DesktopTouchSource::kKeyFingers; ++i) EXPECT_EQ(fingers[i], 1 + i);
  EXPECT_EQ(source.SwipeKey(SwipeDirection::Left), -1);
  Phases(1, ScriptedSwipe::Frames(ScriptedSwipe::kNominalFrameSeconds) + 1);
  EXPECT_EQ(source.SwipeKey(SwipeDirection::Right), 1);  // free again
  EXPECT_EQ(log.Errors(), 0);
}

TEST(DesktopSettings, BadWindowSizesAreRefused) {
  DesktopSettings tiny;
  tiny.width = 10;
  auto refused = DesktopHost::Create(tiny);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("window size"), std::string::npos)
      << refused.error().message;
  DesktopSettings defaults;
  EXPECT_EQ(defaults.width, 540);
  EXPECT_EQ(defaults.height, 960);
  EXPECT_TRUE(defaults.Check().empty());
}

TEST(DesktopWindow, OpensDrawsAndRunsTheFramesAskedFor) {
  DesktopSettings settings;
  settings.maxFrames = 3;
  settings.assetsRoot = test_support::RepoAssets().string();
  auto made = DesktopHost::Create(settings);
  if (!made && made.error().noDisplay) GTEST_SKIP() << made.error().message;
  ASSERT_TRUE(made) << made.error().message;
  auto& host = made.value();
  Scene scene;
  scene.log().SetEchoToStderr(false);
  GameObject& eye = scene.CreateObject("Main Camera");
  eye.SetTag(std::string(Camera::kMainCameraTag));
  eye.AddComponent<Camera>();
  host->Attach(scene);
  EXPECT_EQ(scene.time().displayRefreshRate(), host->displayRefreshRate());
  EXPECT_GT(scene.Module<Input>().screen().width, 0);
  EXPECT_GT(scene.Module<Input>().screen().height, scene.Module<Input>().screen().width);
  EXPECT_EQ(host->Run(scene), 0);
  EXPECT_EQ(host->framesRun(), 3);
  EXPECT_EQ(scene.time().frameCount(), 3);
}

}  // namespace
}  // namespace engine
