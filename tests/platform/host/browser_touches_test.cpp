// The browser's touches and frame timing, without a browser.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/input/input.h"
#include "support/finger_lookup.h"

namespace engine {
namespace {

struct BrowserTouchesTest : ::testing::Test {
  BrowserTouchesTest() {
    scene.log().SetEchoToStderr(false);
    input.SetScreen({1080, 1920, 480});
  }
  /// One frame: each finger's phase ("-" when absent), in finger order given.
  std::vector<std::string> Frame(const std::vector<int32_t>& fingers) {
    scene.Tick(1.0f / 60);
    std::vector<std::string> out;
    for (int32_t finger : fingers) out.push_back(test_support::PhaseOf(input, finger));
    return out;
  }
  Vec2 PositionOf(int32_t finger) const { return test_support::PositionOf(input, finger); }
  Scene scene;
  LogCapture log{scene.log()};
  Input& input = scene.Module<Input>();
  BrowserTouchSource source{input};
};

TEST_F(BrowserTouchesTest, EveryFingerHasItsOwnIdAndPhases) {
  source.Began(7, {100, 200});
  source.Began(3, {900, 200});
  const int32_t a = source.FingerOf(7), b = source.FingerOf(3);
  ASSERT_GE(a, BrowserTouchSource::kFirstFinger);
  ASSERT_GE(b, BrowserTouchSource::kFirstFinger);
  ASSERT_NE(a, b);
  EXPECT_EQ(Frame({a, b}), (std::vector<std::string>{"began", "began"}));
  source.Moved(7, {100, 300});
  EXPECT_EQ(Frame({a, b}), (std::vector<std::string>{"moved", "stationary"}));
  EXPECT_EQ(PositionOf(a), Vec2(100, 300));
  source.Ended(7, {100, 320});
  source.Cancelled(3);
  EXPECT_EQ(Frame({a, b}), (std::vector<std::string>{"ended", "cancelled"}));
  EXPECT_EQ(Frame({a, b}), (std::vector<std::string>{"-", "-"}));
  EXPECT_EQ(source.fingersDown(), 0);
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(BrowserTouchesTest, AFlickWithinOneFrameStillMovesFromWhereItLanded) {
  // Landing, move and lift all arrive before the next frame, as a quick
  // swipe on a slow phone does: the landing frame carries the whole path,
  // each sample at the moment its event was stamped; the lift follows.
  double pageClock = 2.0;
  input.SetSourceClock([&] { return pageClock; });
  scene.Tick(1.0f / 60);  // the clock of the scene and the page's now differ
  pageClock = 2.1;
  source.Began(0, {540, 800}, 2.02);
  const int32_t f = source.FingerOf(0);
  source.Moved(0, {540, 900}, 2.05);
  source.Moved(0, {540, 1000}, 2.08);
  source.Ended(0, {540, 1000}, 2.09);
  scene.Tick(0.1f);
  ASSERT_EQ(test_support::PhaseOf(input, f), "began");
  const TouchSamples& path = input.GetTouch(0).samples;
  ASSERT_EQ(path.size(), 3);
  EXPECT_EQ(path.front().position, Vec2(540, 800));
  EXPECT_EQ(path.back().position, Vec2(540, 1000));
  const double poll = scene.time().unscaledTime();
  EXPECT_NEAR(path[0].time, poll - 0.08, 1e-6);
  EXPECT_NEAR(path[1].time, poll - 0.05, 1e-6);
  EXPECT_NEAR(path[2].time, poll - 0.02, 1e-6);
  EXPECT_EQ(Frame({f}), std::vector<std::string>{"ended"});
  EXPECT_EQ(Frame({f}), std::vector<std::string>{"-"});
}

TEST_F(BrowserTouchesTest, ReusedBrowserIdsAreNewFingersAndStrayEventsAreIgnored) {
  source.Began(0, {10, 10});
  const int32_t first = source.FingerOf(0);
  Frame({first});
  source.Ended(0, {10, 10});
  source.Began(0, {20, 20});  // the browser reuses its id at once
  const int32_t second = source.FingerOf(0);
  EXPECT_NE(second, first);
  EXPECT_EQ(Frame({first, second}), (std::vector<std::string>{"ended", "began"}));

  // Events for touches that never landed here (they began outside the canvas).
  source.Moved(42, {1, 1});
  source.Ended(42, {1, 1});
  source.Cancelled(42);
  EXPECT_EQ(Frame({second}), std::vector<std::string>{"stationary"});
  EXPECT_EQ(input.touchCount(), 1);

  // A landing for an id that is already down: the old finger is cancelled.
  source.Began(0, {30, 30});
  const int32_t third = source.FingerOf(0);
  EXPECT_EQ(Frame({second, third}), (std::vector<std::string>{"cancelled", "began"}));
  EXPECT_EQ(log.Errors(), 0);
}

// A browser event lists every touch on the screen, but Emscripten passes at
// most 32: a finger whose lift was left out of its own event is ended by
// the next event that no longer lists it.
TEST_F(BrowserTouchesTest, FingersMissingFromAnEventsListAreEnded) {
  source.Began(1, {10, 10});
  source.Began(2, {20, 20});
  source.Began(3, {30, 30});
  const int32_t a = source.FingerOf(1), b = source.FingerOf(2), c = source.FingerOf(3);
  Frame({a, b, c});
  source.Moved(2, {25, 20});
  const int64_t listed[] = {2, 3};  // finger 1 is gone without a word
  source.EndAllBut(listed);
  EXPECT_EQ(Frame({a, b, c}), (std::vector<std::string>{"ended", "moved", "stationary"}));
  EXPECT_EQ(PositionOf(b), Vec2(25, 20));
  EXPECT_EQ(source.fingersDown(), 2);
  source.EndAllBut({});  // the screen is empty
  EXPECT_EQ(Frame({a, b, c}), (std::vector<std::string>{"-", "ended", "ended"}));
  EXPECT_EQ(source.fingersDown(), 0);
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(BrowserTouchesTest, HidingThePageCancelsEveryFingerDown) {
  source.Began(1, {10, 10});
  source.Began(2, {20, 20});
  const int32_t a = source.FingerOf(1), b = source.FingerOf(2);
  Frame({a, b});
  source.CancelAll();
  EXPECT_EQ(source.fingersDown(), 0);
  EXPECT_EQ(Frame({a, b}), (std::vector<std::string>{"cancelled", "cancelled"}));
  source.Ended(1, {10, 10});  // the lift arrives late: nothing more
  EXPECT_EQ(Frame({a, b}), (std::vector<std::string>{"-", "-"}));
}

TEST(RefreshRateFromIntervals, SnapsTheMedianToACommonRate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> seconds;
    int hz;
  };
  const Case cases[] = {
      {{1 / 60.0, 1 / 60.0, 1 / 60.0}, 60},
      {{0.0168, 0.0165, 0.0333, 0.0166, 0.0167}, 60},  // a dropped frame does not count
      {{1 / 120.0, 1 / 118.0, 1 / 121.0}, 120},
      {{1 / 90.0, 1 / 90.0}, 90},
      {{1 / 144.0}, 144},
      {{1 / 85.0, 1 / 85.0}, 85},  // no common rate near: rounded
      {{0.0, -1.0, nan, 1 / 60.0}, 60},
      {{}, 0},
      {{0.0, nan}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefreshRateFromIntervals(c.seconds), c.hz) << c.seconds.size() << " intervals";
  }
}

TEST(WebHostOutsideTheBrowser, CannotBeCreated) {
  auto host = WebHost::Create(WebSettings{});
  ASSERT_FALSE(host);
  EXPECT_NE(host.error().find("browser"), std::string::npos) << host.error();
}

}  // namespace
}  // namespace engine
