/*
 * Scripted touch sequences are fed to a touch tracker one frame at a time, and the callbacks it
 * fires are compared, order included, with expected journals. A typical test adjusts the settings,
 * builds a rig from them, passes reports through Frame and reads the journal with Take, which also
 * empties it, so a later check sees just what came after. Unless a test says otherwise, the screen
 * is 1000 x 2000 pixels, a frame lasts 1/16 s, two fingers can be tracked and a tap may last two
 * frames. The pixel and speed limits in the tests follow from these numbers. Some tests also set
 * or read the tracker's thresholds, settings and state directly, between frames.
 */
#include "input/touch/touch_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "input/touch/pinch_detector.h"
#include "input/touch/touch_rig.h"

namespace touch_test {
namespace {

using engine::Vec2;
using MoveType = TouchManager::TouchMoveType;
using State = TouchManager::TouchState;
using QuillfenTools::TouchInput::PinchDetector;

// The zone starts at a quarter of each side and spans half of it: x from 250 up to but not
// including 750, y from 500 up to but not including 1500. So (250, 500) counts as inside, while x
// = 750 or y = 1500 is already outside.
TEST(TouchZoneTest, MinimumEdgesAreInMaximumEdgesOutAndInverseFlipsIt) {
  const struct {
    Vec2 pos;
    bool inside;
  } cases[] = {
      {{250, 500}, true},   {{749.9f, 1499.9f}, true}, {{500, 1000}, true},    {{750, 1000}, false},
      {{500, 1500}, false}, {{249.9f, 1000}, false},   {{500, 499.9f}, false},
  };
  TouchManagerSettings settings = TouchRig::TestSettings();
  settings.touchRectArea = {0.25f, 0.25f, 0.5f, 0.5f};
  TouchRig rig(settings);  // 1000 x 2000 pixels
  // No frame has run yet, so the pixel zone has to be worked out while the tracker is being
  // constructed.
  EXPECT_EQ(rig.tracker->InputRect, (engine::Rect{250, 500, 500, 1000}));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.y);
    // Writing to the live tracker's settings is enough here: the next query must obey the new
    // value without a frame in between.
    rig.tracker->settings.touchZoneInverse = false;
    EXPECT_EQ(rig.tracker->IsTouchInRectZone(c.pos), c.inside);
    rig.tracker->settings.touchZoneInverse = true;
    EXPECT_EQ(rig.tracker->IsTouchInRectZone(c.pos), !c.inside);
    rig.tracker->settings.useRectZone = false;  // everything is in, inverse or not
    EXPECT_TRUE(rig.tracker->IsTouchInRectZone(c.pos));
    // The next case shares this tracker, and its first two checks mean nothing unless the zone is
    // in force.
    rig.tracker->settings.useRectZone = true;
  }
}

// A window made larger, or a phone turned: the zone is the same fractions of
// the new screen from the next frame on, so a finger anywhere on it counts.
TEST(TouchZoneTest, TheZoneFollowsTheScreensSize) {
  struct Case {
    const char* what;
    engine::Screen screen;
    Vec2 finger;  // outside the old 1000 x 2000 screen
    engine::Rect zone;
  };
  const Case cases[] = {
      {"window enlarged", {1600, 2400, 200}, {1500, 2300}, {0, 0, 1600, 2400}},
      {"turned to landscape", {2000, 1000, 200}, {1900, 500}, {0, 0, 2000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TouchRig rig;
    // The tracker was built for the old screen, and the finger lands in the very first frame after
    // the change. The zone must therefore be rescaled before that frame's touches are tested
    // against it, or the landing would be dropped as outside.
    rig.input.SetScreen(c.screen);
    rig.Frame({Began(0, c.finger.x, c.finger.y)});
    rig.Frame({Ended(0)});
    EXPECT_EQ(rig.tracker->InputRect, c.zone);
    // There is no held entry because the finger lifts in the frame right after it landed.
    EXPECT_EQ(rig.Take(), (Journal{"down 0", "nodrag 0", "tap 0", "up 0"}));
  }
  // The fractions are the last ones given: a partial zone scales too.
  TouchRig rig;
  rig.tracker->SetRectZone({0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_EQ(rig.tracker->InputRect, (engine::Rect{500, 1000, 500, 1000}));
  rig.input.SetScreen({500, 500, 100});
  // A frame without touches must rescale the zone too. Half of 500 gives 250 for the origin and
  // for the size.
  rig.Frame();
  EXPECT_EQ(rig.tracker->InputRect, (engine::Rect{250, 250, 250, 250}));
}

// Each threshold is the screen side times one minus the sensitivity, so a higher sensitivity means
// a lower threshold: 0.25 leaves 0.75 of 1000 x 2000, which is 750 and 1500. Values above 1 act as
// 1, and negative values and NaN act as 0.
TEST(MoveTypeTest, SetSensitivityScalesTheScreenAndClamps) {
  const struct {
    float s;
    Vec2 thresholds;
  } cases[] = {
      {1, {0, 0}}, {0, {1000, 2000}},  {0.25f, {750, 1500}},
      {3, {0, 0}}, {-2, {1000, 2000}}, {std::numeric_limits<float>::quiet_NaN(), {1000, 2000}},
  };
  TouchRig rig;
  EXPECT_EQ(rig.tracker->MoveTypeTresholds, Vec2(0, 0));  // until SetSensitivity runs
  for (const auto& c : cases) {
    rig.tracker->SetSensitivity(c.s);
    EXPECT_EQ(rig.tracker->MoveTypeTresholds, c.thresholds) << c.s;
  }
}

// The movement is divided by the frame time before it is compared. 10 pixels in 1/16 s is 160
// pixels per second, which only equals the threshold and is rejected; 10.5 pixels is 168 and
// passes. In the (11, -30) case both axes pass and the horizontal one decides. Positive y is Up.
TEST(MoveTypeTest, SpeedMustPassTheThresholdStrictlyAndHorizontalWins) {
  const struct {
    Vec2 delta;  // pixels in one frame of 1/16 s
    bool found;
    MoveType type;
  } cases[] = {
      {{10, 0}, false, MoveType::None},    {{10.5f, 0}, true, MoveType::Right},
      {{-10.5f, 0}, true, MoveType::Left}, {{0, 20}, false, MoveType::None},
      {{0, 20.5f}, true, MoveType::Up},    {{0, -20.5f}, true, MoveType::Down},
      {{11, -30}, true, MoveType::Right},  {{-10, -20}, false, MoveType::None},
      {{0, 0}, false, MoveType::None},
  };
  TouchRig rig;
  rig.Frame();                                  // sets the frame time
  rig.tracker->MoveTypeTresholds = {160, 320};  // pixels per second: 10 and 20 pixels per frame
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delta.x << "," << c.delta.y);
    MoveType type = MoveType::None;
    EXPECT_EQ(rig.tracker->DetectMoveTypes(c.delta, type), c.found);
    // The out parameter is checked only when a type was found; its value after a negative result
    // is not part of what is tested.
    if (c.found) {
      EXPECT_EQ(type, c.type);
    }
  }
}

// With thresholds of 0 the strict comparison still keeps a motionless finger from counting. Once a
// touch has produced a move type, later movement gives only held callbacks, until a new landing
// makes the next type possible. In a frame that has both, the held callback precedes the move
// type.
TEST(MoveTypeTest, OneMoveTypePerTouchEvenWithUncalibratedThresholds) {
  TouchManagerSettings settings = TouchRig::TestSettings();
  settings.useMoveType = true;  // thresholds stay 0: any movement counts
  TouchRig rig(settings);
  rig.Frame({Began(0, 100, 100)});
  rig.Frame();                      // motionless: no move type
  rig.Frame({Moved(0, 103, 100)});  // the first movement
  rig.Frame({Moved(0, 103, 150)});  // the touch has had its move type
  rig.Frame({Ended(0)});
  rig.Frame({Began(0, 100, 100)});
  rig.Frame({Moved(0, 100, 99)});
  EXPECT_EQ(rig.Take(), (Journal{"down 0", "held 0 0,0", "held 0 3,0", "move Right", "held 0 0,50",
                                 "nodrag 0", "up 0", "down 0", "held 0 0,-1", "move Down"}));
  EXPECT_EQ(rig.tracker->LastMoveType, MoveType::Down);
}

// The latch belongs to the tracker rather than to a finger. Finger 0 is handled first and takes
// the move type with its 10 pixels to the left, so finger 1's 20 pixels upward in the same frame
// are reported as held and nothing more.
TEST(MoveTypeTest, TwoFingersShareTheLatch) {
  TouchManagerSettings settings = TouchRig::TestSettings();
  settings.useMoveType = true;
  TouchRig rig(settings);
  rig.Frame({Began(0, 100, 100)});
  rig.Frame({Began(1, 500, 500)});
  rig.Frame({Moved(0, 90, 100), Moved(1, 500, 520)});
  EXPECT_EQ(rig.Take(), (Journal{"down 0", "held 0 0,0", "down 1", "held 0 -10,0", "move Left",
                                 "held 1 0,20"}));
}

// Activation has to compute the thresholds as well as set the flag: a sensitivity of 0.5 gives
// half of each screen side, 500 and 1000 pixels per second.
TEST(MoveTypeTest, ActivateCalibratesAndDeactivateSwitchesOff) {
  TouchRig rig;
  rig.tracker->settings.moveTypeSensitivity = 0.5f;
  rig.tracker->ActivateMoveTypes();
  EXPECT_TRUE(rig.tracker->settings.useMoveType);
  EXPECT_EQ(rig.tracker->MoveTypeTresholds, Vec2(500, 1000));
  rig.Frame({Began(0, 100, 100)});
  rig.Frame({Moved(0, 131, 100)});  // 496 px/s: not enough
  rig.Frame({Moved(0, 163, 100)});  // 512 px/s
  // The last touch below is a new landing, so the latch cannot be what silences it. Its 800 pixels
  // in one frame are far above the threshold, which leaves the switched-off flag as the reason
  // that no move type appears.
  rig.tracker->DeactivateMoveTypes();
  rig.Frame({Ended(0)});
  rig.Frame({Began(0, 100, 100)});
  rig.Frame({Moved(0, 900, 100)});
  EXPECT_EQ(rig.Take(), (Journal{"down 0", "held 0 31,0", "held 0 32,0", "move Right", "nodrag 0",
                                 "tap 0", "up 0", "down 0", "held 0 800,0"}));
}

// At release the drag verdict comes first, then the tap if the hold was short enough, then the up.
// Both limits are inclusive: two held frames add up to exactly the tap time and still tap, and a
// drag of exactly 100 by 200 pixels is still no drag. The frame of the release adds nothing to the
// hold time. Drag and tap are judged separately, so a long quick movement can be reported as both.
TEST(ReleaseTest, CallbacksComeInOrderWithTapAndDragDecidedAtRelease) {
  struct Case {
    const char* name;
    bool dragRestriction;
    std::vector<std::vector<engine::TouchReport>> frames;  // after landing at (100, 100)
    Journal release;                                       // the journal from the release frame on
    int held;                                              // held callbacks before it
  };
  const Case cases[] = {
      {"lift in the next frame", false, {{Ended(0)}}, {"nodrag 0", "tap 0", "up 0"}, 0},
      {"held exactly the tap time", false, {{}, {}, {Ended(0)}}, {"nodrag 0", "tap 0", "up 0"}, 2},
      {"held longer than the tap time", false, {{}, {}, {}, {Ended(0)}}, {"nodrag 0", "up 0"}, 3},
      {"a quick flick is a tap too",
       false,
       {{Moved(0, 700, 1900)}, {Ended(0)}},
       {"nodrag 0", "tap 0", "up 0"},
       1},
      {"drag past the width threshold",
       true,
       {{Moved(0, 200.5f, 100)}, {Ended(0)}},
       {"afterdrag 0", "tap 0", "up 0"},
       1},
      {"drag of exactly the threshold",
       true,
       {{Moved(0, 200, 300)}, {Ended(0)}},
       {"nodrag 0", "tap 0", "up 0"},
       1},
      {"drag past the height threshold",
       true,
       {{Moved(0, 100, 301)}, {Ended(0)}},
       {"afterdrag 0", "tap 0", "up 0"},
       1},
      {"restriction off ignores the drag",
       false,
       {{Moved(0, 900, 100)}, {Ended(0)}},
       {"nodrag 0", "tap 0", "up 0"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TouchManagerSettings settings = TouchRig::TestSettings();
    settings.useDragRestriction = c.dragRestriction;  // 0.1 of 1000 x 2000: 100 and 200 pixels
    TouchRig rig(settings);
    rig.Frame({Began(0, 100, 100)});
    // Emptying the journal here keeps the landing out of the held count checked below.
    EXPECT_EQ(rig.Take(), Journal{"down 0"});
    for (const auto& frame : c.frames) rig.Frame(frame);
    Journal journal = rig.Take();
    // The tail is taken by stepping back from the end, which would run past the beginning if the
    // journal were shorter than the expected release.
    ASSERT_GE(journal.size(), c.release.size());
    EXPECT_EQ(Journal(journal.end() - c.release.size(), journal.end()), c.release);
    // Whatever precedes the release must be exactly the held callbacks, so an extra entry of any
    // other kind fails here as well.
    EXPECT_EQ(journal.size() - c.release.size(), static_cast<size_t>(c.held));
    EXPECT_EQ(rig.tracker->CurrentTouchState, State::NONE);
  }
}

// The landing frame adds no time, so three further frames give 3/16 s. The exact comparison works
// because multiples of 1/16 are represented exactly in a float.
TEST(HeldTest, AStillFingerIsHeldEveryFrameWithNoMovementAndItsTimeAddsUp) {
  TouchRig rig;
  // A start value that no hold time can have shows whether the listener ran at all.
  float held = -1;
  rig.tracker->OnTouchHeld.Add([&](FingerTouch& f) { held = f.HoldDuration; });
  rig.Frame({Began(3, 40, 50)});
  rig.Frame();
  rig.Frame();
  rig.Frame();
  EXPECT_EQ(rig.Take(), (Journal{"down 3", "held 3 0,0", "held 3 0,0", "held 3 0,0"}));
  EXPECT_EQ(held, 3 * kFrame);
}

// Only a landing inside the zone starts a record. Sliding in later gives no held callback, and
// without a record the release is silent too.
TEST(ZoneTest, AFingerLandingOutsideYieldsNothingEvenAtRelease) {
  TouchManagerSettings settings = TouchRig::TestSettings();
  settings.touchRectArea = {0, 0, 0.5f, 1};  // the left half
  TouchRig rig(settings);
  rig.Frame({Began(0, 700, 100)});
  rig.Frame({Moved(0, 100, 100)});  // now inside, but it never landed there
  rig.Frame({Ended(0)});
  EXPECT_EQ(rig.Take(), Journal{});
}

// Finger 0 is outside and listed first, so handling stops before finger 1's landing is seen,
// although that landing is inside the zone.
TEST(ZoneTest, ATouchOutsideStopsTheRestOfTheFrame) {
  TouchManagerSettings settings = TouchRig::TestSettings();
  settings.touchRectArea = {0, 0, 0.5f, 1};
  TouchRig rig(settings);
  rig.Frame({Began(0, 700, 100), Began(1, 100, 100)});  // finger 1 is listed after finger 0
  rig.Frame({Moved(1, 120, 100)});
  rig.Frame({Ended(0)});
  // Finger 0 is gone, so nothing cuts this frame short any more, yet a move alone does not make up
  // for the missed landing.
  rig.Frame({Moved(1, 140, 100)});
  EXPECT_EQ(rig.Take(), Journal{});  // finger 1 never landed as far as the tracker knows
}

// Frames spent outside change nothing in the record: neither the last position nor the hold time
// moves on. Coming back at x = 300 after leaving from 200 is therefore a step of 100, not one of
// -500 from 800. Of the five moved frames three are outside, and only the two inside count toward
// the tap time.
TEST(ZoneTest, SlidingOutAndBackResumesFromTheLastPositionInside) {
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "inverse zone" : "zone");
    TouchManagerSettings settings = TouchRig::TestSettings();
    settings.touchRectArea = {0, 0, 0.5f, 1};
    settings.touchZoneInverse = inverse;
    TouchRig rig(settings);
    // With the inverse zone the right half counts: mirror every x.
    auto x = [&](float v) { return inverse ? 1000 - v : v; };
    Vec2 previous{-1};
    rig.tracker->OnTouchHeld.Add([&](FingerTouch& f) { previous = f.PreviousScreenPosition; });
    rig.Frame({Began(0, x(100), 100)});
    rig.Frame({Moved(0, x(200), 100)});
    rig.Frame({Moved(0, x(700), 100)});
    rig.Frame({Moved(0, x(800), 100)});
    rig.Frame({Moved(0, x(300), 100)});
    EXPECT_EQ(previous, Vec2(x(200), 100));
    rig.Frame({Moved(0, x(900), 100)});
    rig.Frame({Ended(0)});
    const std::string d = inverse ? "-100,0" : "100,0";
    // Held only inside (two frames: still a tap); released outside.
    EXPECT_EQ(rig.Take(),
              (Journal{"down 0", "held 0 " + d, "held 0 " + d, "nodrag 0", "tap 0", "up 0"}));
  }
}

// Angles run from 0 up to 360, so a direction below the x axis is given as 270 or 315 instead of a
// negative angle. Two equal points have no direction and yield 0.
TEST(PinchTest, AngleIsCounterClockwiseFromPlusX) {
  const struct {
    Vec2 from, to;
    float degrees;
  } cases[] = {
      {{0, 0}, {0, -1}, 270}, {{0, 0}, {1, 0}, 0},   {{0, 0}, {0, 1}, 90},
      {{0, 0}, {-1, 0}, 180}, {{2, 2}, {3, 1}, 315}, {{5, 5}, {5, 5}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(PinchDetector::Angle(c.from, c.to), c.degrees, 1e-4f) << c.to.x << "," << c.to.y;
  }
}

TEST(PinchTest, TwoFingerModeReportsPinchThenTurnAndNoFingerCallbacks) {
  TouchManagerSettings settings = TouchRig::TestSettings();
  // The pinch tests clear this override. Tests that leave it alone get separate callbacks for two
  // fingers that are down together.
  settings.overrideDoubleTouchMode = false;
  settings.useTwoFingerTouch = true;
  TouchRig rig(settings);
  rig.Frame({Began(0, 100, 100)});  // alone: an ordinary landing
  // The first frame with two fingers only provides the distance and angle that later frames are
  // compared with, so it reports nothing. Finger 1 gets no down callback either.
  rig.Frame({Began(1, 200, 100)});  // two fingers: nothing moved yet
  rig.Frame({Moved(1, 300, 100)});  // apart by 100, same angle
  rig.Frame({Moved(1, 100, 300)});  // same distance, a quarter turn counter-clockwise
  rig.Frame();                      // both still
  rig.Frame({Moved(0, 100, 110), Moved(1, 100, 290)});  // closer by 20, same angle
  // The distance goes 100, 200, 200, 180, which gives a pinch of 100 and later one of -20. The
  // only change of angle is from 0 to 90 degrees, and it is scaled by the turn ratio before being
  // reported. The frame with both fingers still adds no entry.
  EXPECT_EQ(rig.Take(), (Journal{"down 0", "pinch 100",
                                 "turn " + Num(90 * PinchDetector::pinchTurnRatio), "pinch -20"}));
  EXPECT_EQ(rig.tracker->CurrentTouchState, State::DOUBLE);

  rig.Frame({Ended(1)});            // still listed: two touches
  rig.Frame({Moved(0, 120, 110)});  // one touch: back to NONE, but no finger callback this frame
  EXPECT_EQ(rig.Take(), Journal{});
  EXPECT_EQ(rig.tracker->CurrentTouchState, State::NONE);
  // The record last saw finger 0 at (100, 100), before the pinch, so this step is 40,10 and
  // includes the movement made in the frames between. The pinch frames are missing from its hold
  // time as well, which is why the release still counts as a tap.
  rig.Frame({Moved(0, 140, 110)});
  rig.Frame({Ended(0)});
  // The record carries on from before the pinch.
  EXPECT_EQ(rig.Take(), (Journal{"held 0 40,10", "nodrag 0", "tap 0", "up 0"}));
}

// Going from 350 to 10 degrees must be a turn of 20, not of -340. The reported delta carries the
// turn ratio, while turnAngle holds the plain angle.
TEST(PinchTest, TurnTakesTheShortWayAcrossZeroAndTinyChangesAreDropped) {
  TouchManagerSettings settings = TouchRig::TestSettings();
  settings.overrideDoubleTouchMode = false;
  settings.useTwoFingerTouch = true;
  TouchRig rig(settings);
  // Finger 1 moves on a circle of radius 100 around finger 0, so the angle changes while the
  // distance stays the same apart from float rounding.
  auto on = [](float degrees) {
    return Vec2(500 + 100 * std::cos(degrees * engine::kDegToRad),
                500 + 100 * std::sin(degrees * engine::kDegToRad));
  };
  rig.Frame({Began(0, 500, 500), Began(1, on(350).x, on(350).y)});
  rig.Frame({Moved(1, on(10).x, on(10).y)});
  EXPECT_NEAR(rig.tracker->pinchDetector.turnAngleDelta, 20 * PinchDetector::pinchTurnRatio, 1e-3f);
  EXPECT_NEAR(rig.tracker->pinchDetector.turnAngle, 10, 1e-3f);
  EXPECT_EQ(rig.tracker->pinchDetector.pinchDistanceDelta, 0);  // the distance did not change
  rig.Frame({Moved(1, on(-10).x, on(-10).y)});
  EXPECT_NEAR(rig.tracker->pinchDetector.turnAngleDelta, -20 * PinchDetector::pinchTurnRatio,
              1e-3f);
  rig.Frame({Moved(1, on(-9.95f).x, on(-9.95f).y)});  // 0.05 degrees, 0 pixels
  EXPECT_EQ(rig.tracker->pinchDetector.turnAngleDelta, 0);
  // A dropped change clears the angle too: it reads 0 here, although the line between the fingers
  // is at about 350 degrees.
  EXPECT_EQ(rig.tracker->pinchDetector.turnAngle, 0);
  // Removes the turns reported above, so that the check below covers the last frame alone.
  rig.Take();
  rig.Frame({Moved(0, 500.05f, 500)});  // 0.05 pixels closer
  EXPECT_EQ(rig.Take(), Journal{});
}

// Platform ids can be negative or as large as the type allows, so they must never serve as an
// index. With a single slot, each of these ids lies outside the table.
TEST(FingerIdTest, AnyIdIsTrackedWithoutReachingPastTheTables) {
  for (int32_t id :
       {10, 57, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(id);
    TouchManagerSettings settings = TouchRig::TestSettings();
    settings.MaxSimultaneousTouch = 1;  // one slot
    TouchRig rig(settings);
    rig.Frame({Began(id, 100, 100)});
    rig.Frame({Moved(id, 105, 100)});
    rig.Frame({Ended(id)});
    const std::string n = std::to_string(id);
    EXPECT_EQ(rig.Take(),
              (Journal{"down " + n, "held " + n + " 5,0", "nodrag " + n, "tap " + n, "up " + n}));
  }
}

TEST(FingerIdTest, ForeignIdsShareTheSlotsWithoutMixingRecords) {
  TouchRig rig;  // two slots
  rig.Frame({Began(100, 10, 10), Began(-7, 500, 500)});
  rig.Frame({Moved(100, 20, 10), Moved(-7, 500, 530)});
  // Finger 1 gets no down callback, and its release below is silent as well. The two tracked
  // fingers are still held in this frame, with no movement.
  rig.Frame({Began(1, 50, 50)});  // no slot left while both are down
  rig.Frame({Ended(100), Ended(-7), Ended(1)});
  EXPECT_EQ(rig.Take(), (Journal{"down 100", "down -7", "held 100 10,0", "held -7 0,30",
                                 "held 100 0,0", "held -7 0,0", "nodrag 100", "tap 100", "up 100",
                                 "nodrag -7", "tap -7", "up -7"}));
}

// The record of a finger that is no longer listed must give up its slot when another finger lands.
// Otherwise one lift during a pinch would use up the only slot for good.
TEST(FingerIdTest, ARecordLeftByAFingerLiftedDuringAPinchDoesNotBlockLaterFingers) {
  TouchManagerSettings settings = TouchRig::TestSettings();
  settings.MaxSimultaneousTouch = 1;
  settings.overrideDoubleTouchMode = false;
  TouchRig rig(settings);
  rig.Frame({Began(7, 100, 100)});  // tracked
  rig.Frame({Began(8, 300, 300)});  // two fingers: two-finger mode
  rig.Frame({Ended(7)});            // lifted unseen: its record stays
  rig.Frame();
  rig.Frame({Ended(8)});
  rig.Frame({Began(9, 100, 100)});  // the one slot is held by finger 7's record
  rig.Frame({Moved(9, 110, 100)});
  rig.Frame({Ended(9)});
  // Finger 7 never gets an up callback, because it lifted while two-finger mode was on. Finger 8
  // is silent throughout: it landed in that mode and so never had a record, even when it was the
  // only finger left.
  EXPECT_EQ(rig.Take(), (Journal{"down 7", "down 9", "held 9 10,0", "nodrag 9", "tap 9", "up 9"}));
}

// After a cancel, the same id has to start from its new landing point. If the old record survived,
// the offset from the start would be measured from (100, 100) and come out as (510, 500) instead
// of (10, 0).
TEST(CancelTest, ACancelledTouchEndsLikeAReleaseAndFreesItsSlot) {
  TouchManagerSettings settings = TouchRig::TestSettings();
  settings.MaxSimultaneousTouch = 1;
  TouchRig rig(settings);
  Vec2 fromStart{-1};
  rig.tracker->OnTouchHeld.Add([&](FingerTouch& f) { fromStart = f.ScreenDeltaFromStart(); });
  rig.Frame({Began(4, 100, 100)});
  rig.Frame({Moved(4, 150, 100)});
  rig.Frame({Cancelled(4)});
  EXPECT_EQ(rig.tracker->CurrentTouchState, State::NONE);
  rig.Frame({Began(4, 600, 600)});  // a fresh record
  rig.Frame({Moved(4, 610, 600)});
  EXPECT_EQ(fromStart, Vec2(10, 0));
  rig.Frame({Cancelled(4)});
  rig.Frame({Began(12, 300, 300)});  // the only slot is free again for another finger
  EXPECT_EQ(rig.Take(), (Journal{"down 4", "held 4 50,0", "nodrag 4", "tap 4", "up 4", "down 4",
                                 "held 4 10,0", "nodrag 4", "tap 4", "up 4", "down 12"}));
}

// Checked returns a corrected copy and adds one message for each value it replaced, and usable
// values pass through unchanged. Infinity and NaN are rejected like numbers that are out of range.
TEST(SettingsTest, UnusableValuesAreReplacedByDefaultsAndNamed) {
  TouchManagerSettings bad;
  bad.referenceDpi = 0;
  bad.MaxSimultaneousTouch = -4;
  bad.touchRectArea = {0, 0, std::numeric_limits<float>::infinity(), 1};
  bad.TapTreshold = std::numeric_limits<float>::quiet_NaN();
  bad.moveTypeSensitivity = 0.75f;  // fine
  std::vector<std::string> problems;
  const TouchManagerSettings checked = TouchManagerSettings::Checked(bad, &problems);
  EXPECT_EQ(checked.referenceDpi, 200);
  EXPECT_EQ(checked.MaxSimultaneousTouch, 1);
  EXPECT_EQ(checked.touchRectArea, (engine::Rect{0, 0, 1, 1}));
  EXPECT_EQ(checked.TapTreshold, 0.1f);
  EXPECT_EQ(checked.moveTypeSensitivity, 0.75f);
  // The count has to stop the test when it is wrong, because the lines below index into the list.
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0], "referenceDpi is 0; it must be above 0, using 200");
  EXPECT_EQ(problems[1], "MaxSimultaneousTouch is -4; it must be 0 or more, using 1");
  EXPECT_NE(problems[3].find("TapTreshold is not a number"), std::string::npos);
}

// Zero is a valid limit, unlike the negative one above that is replaced by 1, and it leaves no
// slot for a finger to land in.
TEST(SettingsTest, ATrackerWithNoTouchesAllowedReportsNothing) {
  TouchManagerSettings settings = TouchRig::TestSettings();
  settings.MaxSimultaneousTouch = 0;
  TouchRig rig(settings);
  rig.Frame({Began(0, 1, 1)});
  rig.Frame({Ended(0)});
  EXPECT_EQ(rig.Take(), Journal{});
}

}  // namespace
}  // namespace touch_test
