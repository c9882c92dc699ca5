#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

TouchReport At(int32_t id, TouchPhase phase, float x, float y) {
  return {id, phase, Vec2(x, y)};
}
TouchReport Still(int32_t id, TouchPhase phase) {
  return {id, phase, std::nullopt};
}

// "id:phase@x,y+dx,dy" for every touch of the frame, in list order.
std::string Describe(const Input& input) {
  std::string out;
  for (const Touch& t : input.touches()) {
    if (!out.empty()) out += " ";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d:%s@%g,%g+%g,%g", t.fingerId,
                  std::string(TouchPhaseName(t.phase)).c_str(), t.position.x, t.position.y,
                  t.deltaPosition.x, t.deltaPosition.y);
    out += buf;
  }
  return out;
}

struct InputTest : ::testing::Test {
  InputTest() { scene.log().SetEchoToStderr(false); }
  Scene scene;
  Input& input = scene.Module<Input>();
  LogCapture log{scene.log()};
};

TEST_F(InputTest, FrameListsFingersInLandingOrderAndFillsInStationaryOnes) {
  input.Queue(0, At(5, TouchPhase::Began, 10, 20));
  input.Queue(1, At(2, TouchPhase::Began, 300, 400));
  input.Queue(2, At(2, TouchPhase::Moved, 310, 390));
  input.Queue(3, Still(5, TouchPhase::Ended));

  const std::vector<std::string> expected = {
      "5:began@10,20+0,0",
      "5:stationary@10,20+0,0 2:began@300,400+0,0",
      "5:stationary@10,20+0,0 2:moved@310,390+10,-10",
      "5:ended@10,20+0,0 2:stationary@310,390+0,0",
      "2:stationary@310,390+0,0",
  };
  for (const std::string& frame : expected) {
    input.Poll();
    EXPECT_EQ(Describe(input), frame);
  }
  EXPECT_FALSE(input.IsDown(5));
  EXPECT_TRUE(input.IsDown(2));
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(InputTest, PollsInTheInputPhaseBeforeOtherInputHooks) {
  std::string seen;
  scene.AddFrameHook(FramePhase::Input, [&] { seen = Describe(input); });
  input.Queue(0, At(0, TouchPhase::Began, 1, 2));
  scene.Tick(0.02f);
  EXPECT_EQ(seen, "0:began@1,2+0,0");
  EXPECT_EQ(input.pollCount(), 1);
}

TEST_F(InputTest, ReportsForOneFingerInOneFrameMerge) {
  struct Case {
    const char* name;
    std::vector<TouchReport> queued;  // all for the next frame, in order
    std::vector<std::string> frames;  // what the next polls report
  };
  const Case cases[] = {
      {"moves keep the newest position",
       {At(0, TouchPhase::Began, 0, 0), At(0, TouchPhase::Moved, 5, 0),
        At(0, TouchPhase::Moved, 9, 0)},
       {"0:began@9,0+0,0", "0:stationary@9,0+0,0"}},
      {"a release after landing waits a frame",
       {At(0, TouchPhase::Began, 1, 1), At(0, TouchPhase::Ended, 4, 4)},
       {"0:began@1,1+0,0", "0:ended@4,4+3,3", ""}},
      {"a landing after a release waits a frame",
       {At(0, TouchPhase::Began, 1, 1), At(0, TouchPhase::Cancelled, 1, 1),
        At(0, TouchPhase::Began, 7, 7)},
       {"0:began@1,1+0,0", "0:cancelled@1,1+0,0", "0:began@7,7+0,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.log().SetEchoToStderr(false);
    Input& in = s.Module<Input>();
    for (const TouchReport& r : c.queued) in.Queue(0, r);
    for (const std::string& frame : c.frames) {
      in.Poll();
      EXPECT_EQ(Describe(in), frame);
    }
  }
}

TEST_F(InputTest, ReportsThatCannotBeHonouredAreDroppedWithAnError) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  input.Queue(0, At(1, TouchPhase::Moved, 5, 5));    // never landed
  input.Queue(0, At(2, TouchPhase::Began, nan, 5));  // lands nowhere
  input.Queue(0, At(3, TouchPhase::Began, 10, 10));
  input.Queue(1, At(3, TouchPhase::Began, 20, 20));   // lands again while down
  input.Queue(2, At(3, TouchPhase::Moved, inf, 30));  // keeps where it was
  input.Poll();
  EXPECT_EQ(Describe(input), "3:began@10,10+0,0");
  input.Poll();
  EXPECT_EQ(Describe(input), "3:stationary@10,10+0,0");
  input.Poll();
  EXPECT_EQ(Describe(input), "3:moved@10,10+0,0");
  EXPECT_EQ(log.Errors("finger 1 is not down"), 1);
  EXPECT_EQ(log.Errors("finger 2 lands without a finite position"), 1);
  EXPECT_EQ(log.Errors("finger 3 lands again"), 1);
}

TEST_F(InputTest, QueuedSwipeIsAStraightFlickFromTheCentreOnAFreeFinger) {
  input.SetScreen({1000, 2000, 254});  // 5 mm = 50 px
  input.Queue(0, At(0, TouchPhase::Began, 1, 1));
  input.Poll();  // finger 0 stays down, so the swipe takes finger 1
  EXPECT_EQ(input.QueueSwipe(0, SwipeDirection::Left), 1);
  const std::vector<std::string> expected = {
      "0:stationary@1,1+0,0 1:began@500,1000+0,0",   "0:stationary@1,1+0,0 1:moved@450,1000+-50,0",
      "0:stationary@1,1+0,0 1:moved@400,1000+-50,0", "0:stationary@1,1+0,0 1:moved@350,1000+-50,0",
      "0:stationary@1,1+0,0 1:ended@350,1000+0,0",   "0:stationary@1,1+0,0",
  };
  for (const std::string& frame : expected) {
    input.Poll();
    EXPECT_EQ(Describe(input), frame);
  }
}

TEST_F(InputTest, SwipesMoveTheWayTheyAreNamed) {
  const struct {
    SwipeDirection direction;
    Vec2 step;
  } cases[] = {{SwipeDirection::Up, {0, 1}},
               {SwipeDirection::Down, {0, -1}},
               {SwipeDirection::Left, {-1, 0}},
               {SwipeDirection::Right, {1, 0}}};
  for (const auto& c : cases) {
    auto reports = ScriptedSwipe::Reports(0, c.direction, {1080, 1920, 0}, 0);  // unknown density
    ASSERT_GE(reports.size(), 3u);
    const Vec2 moved = *reports[reports.size() - 2].report.position - *reports[0].report.position;
    EXPECT_NEAR(glm::dot(moved, c.step), ScriptedSwipe::kUnknownDpi * 15 / 25.4f, 1e-3f);
    EXPECT_EQ(reports.back().report.phase, TouchPhase::Ended);
  }
}

// A scripted swipe is a flick of fixed real length and speed: the frames it
// falls into, and where in them each sample lies, follow the frame time.
TEST_F(InputTest, ScriptedSwipeKeepsItsRealTimeShapeAtAnyFrameTime) {
  const struct {
    double frameSeconds;
    int frames;  // landing to lifting, inclusive
  } cases[] = {{1.0 / 144, 10}, {1.0 / 120, 8}, {1.0 / 60, 5}, {1.0 / 30, 4}, {0.1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameSeconds);
    EXPECT_EQ(ScriptedSwipe::Frames(c.frameSeconds), c.frames);
    const auto reports =
        ScriptedSwipe::Reports(7, SwipeDirection::Up, {1080, 1920, 254}, 0, c.frameSeconds);
    EXPECT_EQ(reports.front().frame, 7);
    EXPECT_EQ(reports.back().frame, 7 + c.frames - 1);
    // Each move is seen at its own moment: (frames after the landing - 1 +
    // place within its frame) x frame time.
    for (size_t k = 1; k + 1 < reports.size(); ++k) {
      const double seen =
          (static_cast<double>(reports[k].frame - 7 - 1) + reports[k].report.within) *
          c.frameSeconds;
      EXPECT_NEAR(seen, static_cast<double>(k) * ScriptedSwipe::kSampleSeconds, 1e-6);
    }
  }
}

// Reports carry when they were seen: a place within the frame, or a stamp
// of the source's clock counted back from the poll. Samples of one finger
// never go back in time nor lie after the poll.
TEST_F(InputTest, SamplesAreTimedWithinTheirFrame) {
  double sourceNow = 50.0;
  input.SetSourceClock([&] { return sourceNow; });
  TouchReport land = At(0, TouchPhase::Began, 0, 0);
  land.within = 0.25f;
  TouchReport move = At(0, TouchPhase::Moved, 10, 0);
  move.within = 0.75f;
  input.Queue(0, land);
  input.Queue(0, move);
  scene.Tick(0.1f);  // frame 1: 0 .. 0.1 s
  ASSERT_EQ(input.touchCount(), 1);
  const Touch& landed = input.GetTouch(0);
  EXPECT_EQ(landed.phase, TouchPhase::Began);
  EXPECT_EQ(landed.position, Vec2(10, 0));
  ASSERT_EQ(landed.samples.size(), 2);
  EXPECT_NEAR(landed.samples[0].time, 0.025, 1e-6);
  EXPECT_NEAR(landed.samples[1].time, 0.075, 1e-6);
  EXPECT_EQ(landed.samples[0].position, Vec2(0, 0));

  // Stamps: 30 ms and 80 ms before the source's "now" of the poll; one
  // from the future is taken as at the poll; one from before the finger's
  // last sample as at that sample.
  sourceNow = 60.0;
  input.Queue(0, {0, TouchPhase::Moved, Vec2(20, 0), 59.97});
  input.Queue(0, {0, TouchPhase::Moved, Vec2(30, 0), 59.92});
  input.Queue(0, {0, TouchPhase::Moved, Vec2(40, 0), 61.0});
  scene.Tick(0.1f);  // frame 2: 0.1 .. 0.2 s
  const Touch& moved = input.GetTouch(0);
  ASSERT_EQ(moved.samples.size(), 3);
  EXPECT_NEAR(moved.samples[0].time, 0.17, 1e-6);
  EXPECT_NEAR(moved.samples[1].time, 0.17, 1e-6);  // never back in time
  EXPECT_NEAR(moved.samples[2].time, 0.2, 1e-6);
  EXPECT_EQ(moved.deltaPosition, Vec2(30, 0));

  scene.Tick(0.1f);  // nothing new: one sample, where it is, at the poll
  ASSERT_EQ(input.GetTouch(0).samples.size(), 1);
  EXPECT_NEAR(input.GetTouch(0).samples[0].time, 0.3, 1e-6);
}

TEST(TouchSamples, AFullFrameKeepsItsEndsAndGivesUpTheClosestSamples) {
  TouchSamples samples;
  for (int i = 0; i < TouchSamples::kCapacity; ++i) samples.Add({Vec2(float(i), 0), i * 0.01});
  samples.Add({Vec2(100, 0), 0.155});  // 5 ms after the last: the closest pair
  ASSERT_EQ(samples.size(), TouchSamples::kCapacity);
  EXPECT_EQ(samples.front().position, Vec2(0, 0));
  EXPECT_EQ(samples.back().position, Vec2(100, 0));
  for (int i = 1; i < samples.size(); ++i) EXPECT_GT(samples[i].time, samples[i - 1].time);
}

TEST_F(InputTest, ScreenValuesFromOutsideAreClamped) {
  input.SetScreen({-5, 800, std::numeric_limits<float>::quiet_NaN()});
  EXPECT_EQ(input.screen(), (Screen{0, 800, 0}));
  input.SetScreen({10, -1, -3});
  EXPECT_EQ(input.screen(), (Screen{10, 0, 0}));
}

TEST_F(InputTest, GetTouchRefusesIndicesOutsideTheFrame) {
  input.Queue(0, At(0, TouchPhase::Began, 1, 1));
  input.Poll();
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  EXPECT_THROW(input.GetTouch(1), std::out_of_range);
  EXPECT_THROW(input.GetTouch(-1), std::out_of_range);
}

TEST_F(InputTest, PointerOverUserInterfaceIsFalseUntilATestIsInstalled) {
  EXPECT_FALSE(input.IsPointerOverUI(3));
  input.SetPointerOverUITest([](int32_t finger) { return finger == 3; });
  EXPECT_TRUE(input.IsPointerOverUI(3));
  EXPECT_FALSE(input.IsPointerOverUI(4));
  input.SetPointerOverUITest(nullptr);
  EXPECT_FALSE(input.IsPointerOverUI(3));
}

TEST_F(InputTest, PlayStartsTheScriptAtTheNextPoll) {
  input.Poll();
  input.Poll();
  auto script = TouchScript::Parse(
                    R"({"screen":{"width":100,"height":200,"dpi":50},
          "events":[{"frame":1,"touches":[{"id":4,"phase":"began","x":3,"y":4}]}]})",
                    "inline")
                    .value();
  input.Play(script);
  EXPECT_EQ(input.screen(), (Screen{100, 200, 50}));
  input.Poll();
  EXPECT_EQ(input.touchCount(), 0);
  input.Poll();
  EXPECT_EQ(Describe(input), "4:began@3,4+0,0");
}

}  // namespace
}  // namespace engine
