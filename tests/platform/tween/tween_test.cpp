/*
 * Drives tweens and sequences by ticking a scene with chosen frame times and looking at what they
 * wrote. A tween is created through the scene's Tweens module, set up through its handle, and
 * reads its start value at its first update; a sequence takes over tweens that have not started
 * and runs them in order, passing spare time along. The later tests cover how tweens end: by
 * completion, by Kill, with their target or linked object, or through an exception. Several
 * callbacks change the runner while it is updating, so the order of work within one frame is part
 * of what is checked.
 */
#include "platform/tween/tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The scene is declared first because the two references below it point into it. Echo is switched
// off so that expected errors do not clutter the test output.
struct TweenTest : ::testing::Test {
  TweenTest() { scene.log().SetEchoToStderr(false); }
  // Most callers use steps such as 0.125 that a float holds exactly, so eight of them add up to
  // exactly 1 and a tween ends on the expected frame, not one later.
  void Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) scene.Tick(dt);
  }
  Scene scene;
  Tweens& tweens = scene.Module<Tweens>();
  Transform& thing = scene.CreateObject("thing").transform();
};

// ------------------------------------------------------------------ eases

TEST(EaseTest, EveryEaseRunsFromZeroToOneWithoutGoingBack) {
  struct Case {
    Ease ease;
    float atHalf;
  };
  // The middle values come from the curves: InCubic gives 0.5^3 = 0.125, InSine 1 - cos(45
  // degrees) = 0.29289, and InExpo 2^(10 * (0.5 - 1)) = 2^-5 = 0.03125.
  const Case cases[] = {
      {Ease::Linear, 0.5f},     {Ease::InQuad, 0.25f},    {Ease::OutQuad, 0.75f},
      {Ease::InOutQuad, 0.5f},  {Ease::InCubic, 0.125f},  {Ease::OutCubic, 0.875f},
      {Ease::InOutCubic, 0.5f}, {Ease::InSine, 0.29289f}, {Ease::OutSine, 0.70711f},
      {Ease::InOutSine, 0.5f},  {Ease::InExpo, 0.03125f}, {Ease::OutExpo, 0.96875f},
      {Ease::InOutExpo, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    // Exact on purpose: the bare exponential formula would give 2^-10, about 0.001, at progress 0,
    // and a tween would start with a small jump.
    EXPECT_EQ(EaseValue(c.ease, 0), 0.0f);
    EXPECT_EQ(EaseValue(c.ease, 1), 1.0f);
    EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.atHalf, 1e-4f);
    float previous = 0;
    for (int i = 1; i <= 100; ++i) {
      float v = EaseValue(c.ease, i / 100.0f);
      EXPECT_GE(v, previous);
      previous = v;
    }
    // Out of range progress is clamped, not extrapolated.
    EXPECT_EQ(EaseValue(c.ease, -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(c.ease, 1.5f), 1.0f);
    // Comparisons with NaN are false, so a plain clamp can let it through; here it must count as
    // no progress.
    EXPECT_EQ(EaseValue(c.ease, std::numeric_limits<float>::quiet_NaN()), 0.0f);
  }
}

// ------------------------------------------------------------------ moves

TEST_F(TweenTest, MoveWithLinearEaseIsHalfWayAtHalfTime) {
  thing.SetPosition({2, 0, 0});
  Tween move = tweens.Move(thing, {12, 4, -8}, 1.0f).SetEase(Ease::Linear);
  Run(4, 0.125f);
  ExpectNear(thing.position(), {7, 2, -4});
  EXPECT_TRUE(move.IsActive());
  Run(4, 0.125f);
  // Compared without tolerance: the last update has to land on the goal itself, not on a rounded
  // interpolation.
  EXPECT_EQ(thing.position(), Vec3(12, 4, -8));
  EXPECT_FALSE(move.IsActive());
}

TEST_F(TweenTest, WithoutAnEaseAMoveUsesOutQuad) {
  tweens.Move(thing, {10, 0, 0}, 1.0f);
  Run(4, 0.125f);
  // OutQuad at half time is 1 - 0.5^2 = 0.75, so 7.5 of 10 units.
  EXPECT_NEAR(thing.position().x, 7.5f, 1e-4f);
}

TEST_F(TweenTest, MoveStartsFromWhereTheTargetIsAtItsFirstUpdate) {
  tweens.Move(thing, {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
  thing.SetPosition({-10, 0, 0});  // after creation, before the first update
  Run(4, 0.125f);
  // Halfway from -10 to 10 is 0. A start taken at creation, where x was 0, would give 5.
  ExpectNear(thing.position(), {0, 0, 0});
}

// The goal is a world position. Under a parent that is moved and turned, writing it as a local
// position would end somewhere else.
TEST_F(TweenTest, MoveOfAChildReachesTheWorldPoint) {
  Transform& parent = scene.CreateObject("parent").transform();
  parent.SetPosition({100, 0, 0});
  parent.SetEulerAngles({0, 90, 0});
  thing.SetParent(&parent, false);
  tweens.Move(thing, {1, 2, 3}, 0.25f);
  scene.Tick(0.25f);
  ExpectNear(thing.position(), {1, 2, 3});
}

TEST_F(TweenTest, MoveYLeavesTheOtherAxesToOthers) {
  thing.SetPosition({1, 0, 5});
  bool done = false;
  tweens.MoveY(thing, 10, 1.0f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
  Run(4, 0.125f);
  ExpectNear(thing.position(), {1, 5, 5});
  // Changes x and z halfway. A tween that wrote back the whole position it started with would undo
  // this at the next frame.
  thing.SetPosition({3, thing.position().y, 7});  // something else moves it sideways
  Run(4, 0.125f);
  EXPECT_TRUE(done);
  ExpectNear(thing.position(), {3, 10, 7});
}

TEST_F(TweenTest, MoveYWithExponentialEaseInStaysLowAtFirst) {
  tweens.MoveY(thing, 10, 1.0f).SetEase(Ease::InExpo);
  Run(4, 0.125f);
  EXPECT_NEAR(thing.position().y, 10 * 0.03125f, 1e-4f);
  Run(4, 0.125f);
  EXPECT_EQ(thing.position().y, 10.0f);
}

TEST_F(TweenTest, SnappingRoundsPositionsOnlyWhenSwitchedOn) {
  Transform& other = scene.CreateObject("other").transform();
  tweens.Move(thing, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).SetSnapping(true);
  tweens.Move(other, {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
  // 1.25 is rounded to 1 for the snapping tween, while the other one shows that rounding is off by
  // default.
  scene.Tick(0.125f);  // 1.25 units along
  EXPECT_EQ(thing.position().x, 1.0f);
  EXPECT_EQ(other.position().x, 1.25f);
}

// ------------------------------------------------------------------ rotation

TEST_F(TweenTest, LocalRotateTakesTheShortWayThroughZero) {
  thing.SetLocalEulerAngles({0, 350, 0});
  // From 350 to 10 degrees is 20 degrees through zero, so a quarter of the way is 355.
  // Interpolating the plain angles would go back through 340 degrees and be at 265.
  tweens.LocalRotate(thing, {0, 10, 0}, 1.0f).SetEase(Ease::Linear);
  scene.Tick(0.25f);
  EXPECT_LT(AngleBetween(thing.localRotation(), Euler(0, 355, 0)), 0.01f);
  scene.Tick(0.25f);
  EXPECT_LT(AngleBetween(thing.localRotation(), Identity()), 0.01f);
  Run(4, 0.125f);
  EXPECT_LT(AngleBetween(thing.localRotation(), Euler(0, 10, 0)), 0.001f);
}

TEST_F(TweenTest, LocalRotateOfAPivotSwingsWhatHangsOnIt) {
  // The forward swing: a weight hanging 4 units under a pivot turns -65
  // degrees about x and comes out ahead of and above where it started.
  Transform& weight = scene.CreateObject("weight", &thing).transform();
  weight.SetLocalPosition({0, -4, 0});
  tweens.LocalRotate(thing, {-65, 0, 0}, 1.0f).SetEase(Ease::Linear);
  Run(8, 0.125f);
  // Turning (0, -4, 0) by -65 degrees about x gives y = -4 cos 65, about -1.69, and z = 4 sin 65,
  // about 3.63.
  float a = 65 * kDegToRad;
  ExpectNear(weight.position(), {0, -4 * std::cos(a), 4 * std::sin(a)});
}

// ------------------------------------------------------------------ paths

TEST_F(TweenTest, CatmullRomPathPassesThroughEveryPointInThreeDimensions) {
  thing.SetPosition({0, 0, 0});
  const std::vector<Vec3> points = {{2, 1, 3}, {4, -1, 5}, {3, 2, 8}, {0, 3, 9}};
  tweens.Path(thing, points, 1.0f, PathType::CatmullRom, 10).SetEase(Ease::Linear);
  // The steps are tiny so that each point can be matched against the path. If the curve passes
  // through a point, some frame must come closer to it than the longest distance moved in one
  // frame, which is the limit used below.
  const float dt = 1.0f / 2000;
  std::vector<float> closest(points.size(), 1e9f);
  float fastest = 0;
  Vec3 last = thing.position();
  for (int i = 0; i < 2000; ++i) {
    scene.Tick(dt);
    Vec3 p = thing.position();
    fastest = std::max(fastest, glm::length(p - last));
    last = p;
    for (size_t k = 0; k < points.size(); ++k) {
      closest[k] = std::min(closest[k], glm::length(p - points[k]));
    }
  }
  for (size_t k = 0; k < points.size(); ++k) EXPECT_LT(closest[k], fastest) << "point " << k;
  EXPECT_EQ(thing.position(), points.back());
}

TEST_F(TweenTest, PathMovesAtConstantSpeedAlongItsLength) {
  // Uneven spacing: a path that moved per segment would be at x = 1 at half time.
  tweens.Path(thing, {{1, 0, 0}, {10, 0, 0}}, 1.0f, PathType::Linear).SetEase(Ease::Linear);
  // The path is 10 units long in all, so a quarter of the time gives 2.5 units, already inside the
  // second segment.
  scene.Tick(0.25f);
  ExpectNear(thing.position(), {2.5f, 0, 0});
  scene.Tick(0.25f);
  ExpectNear(thing.position(), {5, 0, 0});
}

TEST_F(TweenTest, PathCurveIsSampledWithTheGivenResolution) {
  // One segment from the start to a single point is a straight chord at any
  // resolution; with a corner, resolution 1 cuts it, higher ones bulge out.
  auto farthestFromChords = [&](int resolution) {
    // Each resolution gets its own scene, so the two runs share neither a target nor a clock.
    Scene s;
    Transform& t = s.CreateObject("t").transform();
    s.Module<Tweens>()
        .Path(t, {{5, 0, 5}, {10, 0, 0}}, 1.0f, PathType::CatmullRom, resolution)
        .SetEase(Ease::Linear);
    float most = 0;
    for (int i = 0; i < 100; ++i) {
      s.Tick(0.01f);
      // The straight chords run from (0, 0) to (5, 5) to (10, 0) in x and z, which is z = 5 - |x -
      // 5|. The difference is how far the curve bulges beyond them, and the largest one is kept.
      most = std::max(most, t.position().z - (5 - std::abs(t.position().x - 5)));
    }
    return most;
  };
  EXPECT_NEAR(farthestFromChords(1), 0, 1e-4f);
  EXPECT_GT(farthestFromChords(10), 0.3f);
}

// An empty path has no end point to write, yet it still runs for its duration and reports
// completion.
TEST_F(TweenTest, PathWithoutPointsLeavesTheTargetWhereItIs) {
  thing.SetPosition({1, 2, 3});
  bool done = false;
  tweens.Path(thing, {}, 0.5f).OnComplete([&] { done = true; });
  Run(4, 0.125f);
  EXPECT_TRUE(done);
  EXPECT_EQ(thing.position(), Vec3(1, 2, 3));
}

// ------------------------------------------------------------------ floats

TEST_F(TweenTest, FloatTweenReadsItsGetterWhenItStartsAndWritesThroughItsSetter) {
  float value = 0;
  std::vector<float> written;
  tweens.Float([&] { return value; }, [&](float v) { value = v, written.push_back(v); }, 4.0f, 1.0f)
      .SetEase(Ease::Linear);
  value = 2;  // read at the first update, not at creation
  Run(4, 0.125f);
  EXPECT_FLOAT_EQ(value, 3.0f);
  Run(4, 0.125f);
  ASSERT_EQ(written.size(), 8u);  // one write per frame, the last one exact
  // The start is 2 and the goal 4, so one eighth of the way is 2 + 2 / 8 = 2.25. A start read at
  // creation would give 0.5.
  EXPECT_FLOAT_EQ(written.front(), 2.25f);
  EXPECT_EQ(written.back(), 4.0f);
}

TEST_F(TweenTest, TimeScaleTweenRunsOnTheClockItSlows) {
  Time& time = scene.time();
  Tween slow = tweens.Float([&] { return time.timeScale(); },
                            [&](float v) { time.SetTimeScale(v); }, 0.01f, 0.5f);
  Run(8, 1.0f / 16);  // half a second of real time
  EXPECT_TRUE(slow.IsActive());
  EXPECT_LT(time.timeScale(), 0.5f);
  // The tween lowers the scale its own progress is measured with, so it takes far longer than 0.5
  // s of real time. These 600 frames are 37.5 s, enough even though the last stretch runs at close
  // to a hundredth of normal speed.
  Run(600, 1.0f / 16);
  EXPECT_FALSE(slow.IsActive());
  EXPECT_EQ(time.timeScale(), 0.01f);
}

// Fade can work with this type through alpha() and SetAlpha(), so no real interface element is
// needed. It must be a component for its object's destruction to end the tween.
struct FakeGroup : Component {
  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = a; }
  float alpha_ = 1;
};

TEST_F(TweenTest, FadeDrivesAGroupsOpacityAndStopsWithTheGroup) {
  auto& group = scene.CreateObject("hint").AddComponent<FakeGroup>();
  int closed = 0;
  tweens.Fade(group, 0, 0.2f).OnComplete([&] { ++closed; });
  Run(2, 0.125f);
  EXPECT_EQ(group.alpha(), 0.0f);
  EXPECT_EQ(closed, 1);

  group.SetAlpha(0.5f);
  tweens.Fade(group, 1, 0.2f).OnComplete([&] { ++closed; });
  // Destroyed before the second fade has had an update, so the close callback must not run again.
  scene.Destroy(group.gameObject());
  Run(3, 0.125f);
  EXPECT_EQ(closed, 1);
}

// ------------------------------------------------------------------ sequences

TEST_F(TweenTest, SequenceIntervalStretchesInRealTimeUnderATimeScale) {
  scene.time().SetTimeScale(0.5f);
  double firedAt = -1;
  Sequence seq = tweens.Sequence();
  seq.AppendInterval(2).AppendCallback([&] { firedAt = scene.time().unscaledTime(); });
  // Two seconds of scaled time at half speed are 4 s of real time, or 32 frames of 0.125 s. After
  // 31 frames, at 3.875 s, nothing may have fired.
  Run(31, 0.125f);
  EXPECT_LT(firedAt, 0);
  scene.Tick(0.125f);
  EXPECT_DOUBLE_EQ(firedAt, 4.0);
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, OneLongFrameRunsEverySequenceStepInOrder) {
  std::vector<std::string> order;
  Tween move = tweens.Move(thing, {1, 0, 0}, 0.05f).OnComplete([&] { order.push_back("move"); });
  Tween path = tweens.Path(thing, {{1, 1, 0}, {2, 1, 0}}, 0.05f).OnComplete([&] {
    order.push_back("path");
  });
  Sequence seq = tweens.Sequence();
  seq.Append(move)
      .AppendCallback([&] { order.push_back("a"); })
      .AppendInterval(0.05f)
      .AppendCallback([&] { order.push_back("b"); })
      .Append(path)
      .AppendCallback([&] { order.push_back("c"); })
      .OnComplete([&] { order.push_back("done"); });
  // The steps last 0.15 s in all, so this one frame covers them with time to spare. A step's own
  // OnComplete must run before the step that follows it, which puts "move" ahead of "a".
  scene.Tick(0.3f);
  EXPECT_THAT(order, ElementsAre("move", "a", "b", "path", "c", "done"));
  EXPECT_EQ(thing.position(), Vec3(2, 1, 0));
}

TEST_F(TweenTest, SequenceHandsLeftoverTimeToTheNextStep) {
  // Move 1/16 s, wait 1/16 s, then a 1/8 s path from wherever the move
  // ended. A frame of 3/16 s leaves the path exactly half done.
  thing.SetPosition({0, 0, 0});
  Sequence seq = tweens.Sequence();
  seq.Append(tweens.Move(thing, {4, 0, 0}, 0.0625f))
      .AppendInterval(0.0625f)
      .Append(tweens.Path(thing, {{4, 0, 8}}, 0.125f, PathType::Linear).SetEase(Ease::Linear));
  // The length is known before the sequence starts: 1/16 + 1/16 + 1/8.
  EXPECT_FLOAT_EQ(seq.duration(), 0.25f);
  scene.Tick(0.1875f);
  ExpectNear(thing.position(), {4, 0, 4});
}

TEST_F(TweenTest, TweensInASequenceWaitForTheirTurn) {
  Transform& other = scene.CreateObject("other").transform();
  Tween second = tweens.Move(other, {8, 0, 0}, 0.25f).SetEase(Ease::Linear);
  tweens.Sequence().AppendInterval(0.25f).Append(second);
  scene.Tick(0.125f);
  EXPECT_EQ(other.position(), Vec3(0, 0, 0));
  // A tween waiting in a sequence counts as active, although it has not moved anything yet.
  EXPECT_TRUE(second.IsActive());
  // At 0.375 s the second step has run for 0.125 s, half its length, so it is halfway to 8.
  scene.Tick(0.25f);
  ExpectNear(other.position(), {4, 0, 0});
  EXPECT_EQ(tweens.activeCount(), 1u);  // the sequence only
}

TEST_F(TweenTest, SequenceRefusesStepsItCannotOwn) {
  LogCapture log(scene.log());
  Tween started = tweens.Move(thing, {1, 0, 0}, 1.0f);
  // One tick starts this tween, and from then on no sequence may take it over.
  scene.Tick(0.1f);
  Sequence seq = tweens.Sequence();
  Sequence other = tweens.Sequence();
  Tween shared = tweens.Move(thing, {2, 0, 0}, 1.0f);
  other.Append(shared);

  seq.Append(started);  // already running
  seq.Append(shared);   // in another sequence
  seq.Append(seq);      // itself
  seq.Append(Tween());  // nothing
  Sequence outer = tweens.Sequence();
  // This append is accepted and makes `seq` a part of `outer`. Adding `outer` to `seq` afterwards
  // would close a loop in which each waits for the other, so that is the fifth refusal.
  outer.Append(seq);
  seq.Append(outer);  // a sequence that contains it
  EXPECT_EQ(log.Errors("Sequence::Append refused"), 5);
  EXPECT_FLOAT_EQ(seq.duration(), 0.0f);

  Sequence begun = tweens.Sequence();
  begun.AppendInterval(5);
  scene.Tick(0.1f);  // it has begun: no more steps
  // A refused append still returns the sequence, so the chained call runs and is refused as well,
  // which makes two errors.
  begun.AppendInterval(1).AppendCallback([] {});
  EXPECT_EQ(log.Errors("refused: the sequence has already started"), 2);
  EXPECT_TRUE(started.IsActive());  // still runs on its own
}

TEST_F(TweenTest, CompletingASequenceRunsItsRemainingStepsInOrder) {
  std::vector<std::string> order;
  Sequence seq = tweens.Sequence();
  seq.AppendCallback([&] { order.push_back("a"); })
      .Append(tweens.Move(thing, {5, 0, 0}, 1.0f).OnComplete([&] { order.push_back("move"); }))
      .AppendInterval(3)
      .AppendCallback([&] { order.push_back("b"); });
  scene.Tick(0.1f);
  // The frame before ran "a" and began the move. Complete puts the move at its end, runs its
  // callback, skips the three seconds of waiting and then runs "b".
  seq.Complete();
  EXPECT_THAT(order, ElementsAre("a", "move", "b"));
  EXPECT_EQ(thing.position(), Vec3(5, 0, 0));
  EXPECT_FALSE(seq.IsActive());
  seq.Complete();  // once only
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(TweenTest, CompleteFromInsideItsOwnSequenceFinishesIt) {
  std::vector<std::string> order;
  Sequence seq = tweens.Sequence();
  // Complete is called while the sequence is in the middle of running this very step. It must skip
  // the long interval and run the last callback once, not run it again when the outer update
  // resumes.
  seq.AppendCallback([&] { seq.Complete(); }).AppendInterval(10).AppendCallback([&] {
    order.push_back("end");
  });
  scene.Tick(0.1f);
  EXPECT_THAT(order, ElementsAre("end"));
}

// ------------------------------------------------------------------ lifetime

TEST_F(TweenTest, DestroyedTargetEndsTheTweenWithoutCallbacks) {
  struct Case {
    const char* name;
    bool destroyParent;  // else the target itself
    bool flushFirst;     // the object is gone already, not just marked
  };
  // Destroy only marks an object and FlushDestroyed removes it. A marked target still exists, so
  // the runner has to look for the mark; a removed one must not be touched at all. Destroying the
  // parent has to count for the child too.
  for (Case c : {Case{"target marked", false, false}, Case{"target gone", false, true},
                 Case{"parent marked", true, false}, Case{"parent gone", true, true}}) {
    SCOPED_TRACE(c.name);
    Scene s;
    auto& runner = s.Module<Tweens>();
    GameObject& parent = s.CreateObject("parent");
    GameObject& target = s.CreateObject("target", &parent.transform());
    int called = 0;
    Tween t = runner.Move(target.transform(), {5, 0, 0}, 0.1f).OnComplete([&] { ++called; });
    Sequence seq = runner.Sequence();
    // The first two steps have no target of their own. Still the sequence must stop as a whole, so
    // the callback due at 0.05 s is not called.
    seq.AppendInterval(0.05f)
        .AppendCallback([&] { ++called; })
        .Append(runner.MoveY(target.transform(), 3, 0.1f));
    s.Destroy(c.destroyParent ? parent : target);
    if (c.flushFirst) s.FlushDestroyed();
    s.Tick(0.2f);
    // The second tick would expose a tween that only skipped one frame instead of ending.
    s.Tick(0.2f);
    EXPECT_EQ(called, 0);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(runner.activeCount(), 0u);
  }
}

TEST_F(TweenTest, LinkedObjectGoneStopsAFloatTweenAndItsSequence) {
  GameObject& owner = scene.CreateObject("trigger");
  float value = 0;
  int calls = 0;
  // A float tween knows only its two functions and has no target whose end could stop it. SetLink
  // ties it to an object, so the functions are not called after that object is gone.
  Tween f = tweens.Float([&] { return value; }, [&](float v) { value = v; }, 1, 1.0f)
                .SetLink(owner)
                .OnComplete([&] { ++calls; });
  Sequence effect = tweens.Sequence();
  effect.AppendInterval(0.5f).AppendCallback([&] { ++calls; }).SetLink(owner);
  scene.Tick(0.25f);
  float before = value;
  scene.Destroy(owner);
  scene.Tick(0.25f);
  scene.Tick(1.0f);
  EXPECT_EQ(value, before);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(f.IsActive());
  EXPECT_FALSE(effect.IsActive());
}

TEST_F(TweenTest, CallbackThatDestroysTheTargetStopsTheRestOfTheSequence) {
  int after = 0;
  GameObject& effect = thing.gameObject();
  // The target is alive when the sequence starts and is destroyed by its first step. The check
  // must therefore be made again before the next step, within the same frame.
  tweens.Sequence()
      .AppendCallback([&] { scene.Destroy(effect); })
      .Append(tweens.Move(thing, {1, 0, 0}, 0.1f))
      .AppendCallback([&] { ++after; });
  scene.Tick(0.3f);
  scene.Tick(0.3f);
  EXPECT_EQ(after, 0);
}

// Being inactive is not the same as being destroyed: the tween still runs to its end.
TEST_F(TweenTest, InactiveTargetKeepsMoving) {
  thing.gameObject().SetActive(false);
  tweens.Move(thing, {4, 0, 0}, 0.25f);
  scene.Tick(0.25f);
  EXPECT_EQ(thing.position(), Vec3(4, 0, 0));
}

TEST_F(TweenTest, HandlesStaySafeAfterTheTweenAndTheRunnerAreGone) {
  Tween killed = tweens.Move(thing, {1, 0, 0}, 1.0f).OnComplete([] { FAIL(); });
  scene.Tick(0.25f);
  Vec3 at = thing.position();
  killed.Kill();
  scene.Tick(1.0f);
  EXPECT_EQ(thing.position(), at);
  EXPECT_FALSE(killed.IsActive());
  // Each call on an ended tween does nothing but still returns a usable handle, so the chain holds
  // and the new OnComplete is not run either.
  killed.SetEase(Ease::Linear).OnComplete([] {}).Complete();

  Tween empty;
  empty.Kill();
  empty.Complete();
  EXPECT_FALSE(empty.IsActive());
  EXPECT_EQ(empty.duration(), 0.0f);

  Tween outlives;
  Sequence alsoOutlives;
  {
    Scene s;
    Transform& t = s.CreateObject("t").transform();
    outlives = s.Module<Tweens>().Move(t, {1, 0, 0}, 1.0f);
    alsoOutlives = s.Module<Tweens>().Sequence();
    EXPECT_TRUE(outlives.IsActive());
  }
  EXPECT_FALSE(outlives.IsActive());
  outlives.Complete();
  alsoOutlives.AppendInterval(1).Kill();
}

TEST_F(TweenTest, PausedTweenHoldsUntilPlayed) {
  Tween move = tweens.Move(thing, {4, 0, 0}, 0.5f).SetEase(Ease::Linear);
  move.Pause();
  scene.Tick(0.25f);
  EXPECT_EQ(thing.position(), Vec3(0, 0, 0));
  EXPECT_TRUE(move.IsActive());
  EXPECT_FALSE(move.IsPlaying());
  move.Play();
  scene.Tick(0.25f);
  // Only the time after Play counts: 0.25 s of 0.5 s is half of 4. If paused time had counted, the
  // move would be finished.
  ExpectNear(thing.position(), {2, 0, 0});
}

// ------------------------------------------------------------------ failures and re-entry

TEST_F(TweenTest, FailingCallbackIsLoggedAndOthersGoOn) {
  LogCapture log(scene.log());
  Transform& other = scene.CreateObject("other").transform();
  int after = 0;
  tweens.Move(thing, {1, 0, 0}, 0.1f).OnComplete([] { throw std::runtime_error("boom"); });
  tweens.Sequence().AppendCallback([] { throw std::runtime_error("bang"); }).AppendCallback([&] {
    ++after;
  });
  tweens.Move(other, {2, 0, 0}, 0.1f);
  // Both exceptions are caught at the callback that threw. The sequence goes on to its next step
  // and the unrelated move still finishes in the same frame.
  scene.Tick(0.2f);
  EXPECT_EQ(log.Errors("boom"), 1);
  EXPECT_EQ(log.Errors("bang"), 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(other.position(), Vec3(2, 0, 0));
}

TEST_F(TweenTest, FailingSetterEndsItsTweenQuietly) {
  LogCapture log(scene.log());
  int calls = 0, completed = 0;
  Tween bad = tweens
                  .Float([] { return 0.0f; },
                         [&](float) {
                           if (++calls == 2) throw std::runtime_error("setter failed");
                         },
                         1, 1.0f)
                  .OnComplete([&] { ++completed; });
  Run(4, 0.125f);
  // Unlike a failing callback, a failing setter ends the tween. Four frames run but the second
  // call is the last, and OnComplete is not called because the goal was not reached.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(bad.IsActive());
  EXPECT_EQ(log.Errors("setter failed"), 1);
}

TEST_F(TweenTest, TweenCreatedInACallbackStartsNextFrame) {
  Transform& other = scene.CreateObject("other").transform();
  tweens.Move(thing, {1, 0, 0}, 0.1f).OnComplete([&] {
    tweens.Move(other, {8, 0, 0}, 0.5f).SetEase(Ease::Linear);
  });
  scene.Tick(0.25f);
  // The new move is created in the middle of this frame but must not be given any of its 0.25 s.
  // Its first update is the next tick, which brings it halfway through its 0.5 s.
  EXPECT_EQ(other.position(), Vec3(0, 0, 0));
  scene.Tick(0.25f);
  ExpectNear(other.position(), {4, 0, 0});
}

TEST_F(TweenTest, KillingAnotherTweenFromACallbackStopsItThisFrame) {
  Transform& other = scene.CreateObject("other").transform();
  Tween victim;
  // `victim` is captured by reference because it is assigned below, which also places it after
  // this tween in the update order. The kill therefore comes before its turn in the same frame,
  // and it must not be moved even once.
  tweens.Move(thing, {1, 0, 0}, 0.1f).OnComplete([&] { victim.Kill(); });
  victim = tweens.Move(other, {8, 0, 0}, 1.0f);
  scene.Tick(0.25f);
  EXPECT_EQ(other.position(), Vec3(0, 0, 0));
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, ZeroAndBadDurationsCompleteAtTheFirstUpdate) {
  for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(duration);
    thing.SetPosition({0, 0, 0});
    bool done = false;
    tweens.Move(thing, {3, 0, 0}, duration).OnComplete([&] { done = true; });
    // No time passes here, so these durations have to be treated as already over. An infinite one
    // would otherwise never end, and progress worked out from zero or NaN could write NaN into the
    // position.
    scene.Tick(0.0f);
    EXPECT_TRUE(done);
    EXPECT_EQ(thing.position(), Vec3(3, 0, 0));
  }
}

}  // namespace
}  // namespace engine
