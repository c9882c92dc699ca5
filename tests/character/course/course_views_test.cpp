// The seven course views, driven one report at a time on a bare character
// (course_fixture.h) in a running game, so every view is registered and
// mediated as in play. The volumes stand far from the character: the
// physics never reports them by itself, the test does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "character/course/course_fixture.h"
#include "character/course/jump_forward_trigger_view.h"
#include "character/course/jump_left_trigger_view.h"
#include "character/course/jump_right_trigger_view.h"
#include "character/course/slide_trigger_view.h"
#include "character/course/whip_start_trigger_view.h"
#include "core/e_global.h"

namespace {

using course_test::CourseAssets;
using course_test::CourseGame;
using course_test::Node;
using course_test::StandIn;
using engine::Vec3;

// Spliced as the first component of each trigger volume below, so the box sits on the same object
// as the view. A 6-unit cube is small against the 100 units between neighbouring volumes and the
// 500 from home to the nearest one, which keeps physics from reporting an overlap of its own.
const std::string kTrigger = R"({"type": "BoxCollider", "isTrigger": true, "size": [6, 6, 6]})";

// Where the bare characters stand, away from the stage's own character.
const Vec3 kHome(500, 0, 0);
// The pivots: 7 above and 3 ahead of home for the forward swing, 5 to the
// side for the turns (the course's own proportions).
const Vec3 kForwardPivot = kHome + Vec3(0, 7, 3);
const Vec3 kLeftPivot = kHome + Vec3(-5, 0, 0);
const Vec3 kRightPivot = kHome + Vec3(5, 0, 0);

// Returns the whole level as JSON text. The volumes, pivots and landing frames are direct children
// of the root, so their positions work as world positions and the tests can compare them with
// kHome, and a plain child name is enough to look each one up.
std::string TestCourse() {
  // The text starts with a comma because it continues an object whose type is already written. %P
  // and %L mark where the two node names go.
  const std::string jump = R"(, "rotationPoint": "%P", "landingPlatform": "%L"})";
  auto jumpView = [&](const std::string& type, const std::string& pivot,
                      const std::string& landing) {
    // For the forward volume this gives an object of type JumpForwardTriggerView with
    // rotationPoint PivotForward and landingPlatform LandingForward. Each replace touches only the
    // first match, which is enough because each marker occurs once.
    std::string text = "{\"type\": \"" + type + "\"" + jump;
    text.replace(text.find("%P"), 2, pivot);
    text.replace(text.find("%L"), 2, landing);
    return kTrigger + ", " + text;
  };
  std::string children = "{\"name\": \"Start\"}, " +
                         Node("C0", Vec3(0, 0, 30),
                              R"({"type": "BoxCollider", "isTrigger": true, "size": [8, 4, 1]},
                                 {"type": "CheckpointTriggerView"})") +
                         ", ";
  children += Node("WhipStartVolume", Vec3(1000, 0, 0),
                   kTrigger + R"(, {"type": "WhipStartTriggerView", "ropePointToMove": "Target",
                                    "ropeWrapDirection": "Left"})") +
              ", ";
  // Two children are the least a whip target may have: CourseContent below expects a logged error
  // for a target with one.
  children += Node("Target", Vec3(1000, 8, 10), "",
                   Node("Hit", Vec3(0, 0, -0.5), "") + ", " + Node("Wrap1", Vec3(0.5, 0, 0), "")) +
              ", ";
  // A second whip-start volume, for one met during a swing.
  children += Node("NextWhipStartVolume", Vec3(1700, 0, 0),
                   kTrigger + R"(, {"type": "WhipStartTriggerView", "ropePointToMove": "NextTarget",
                                    "ropeWrapDirection": "Right"})") +
              ", ";
  children += Node("NextTarget", Vec3(1700, 8, 10), "",
                   Node("Hit", Vec3(0, 0, -0.5), "") + ", " + Node("Wrap1", Vec3(0.5, 0, 0), "")) +
              ", ";
  children += Node("JumpStartVolume", Vec3(1100, 0, 0),
                   kTrigger + R"(, {"type": "JumpStartTriggerView"})") +
              ", ";
  children += Node("JumpForwardVolume", Vec3(1200, 0, 0),
                   jumpView("JumpForwardTriggerView", "PivotForward", "LandingForward")) +
              ", ";
  children += Node("JumpLeftVolume", Vec3(1300, 0, 0),
                   jumpView("JumpLeftTriggerView", "PivotLeft", "LandingLeft")) +
              ", ";
  children += Node("JumpRightVolume", Vec3(1400, 0, 0),
                   jumpView("JumpRightTriggerView", "PivotRight", "LandingRight")) +
              ", ";
  children +=
      Node("SlideVolume", Vec3(1500, 0, 0), kTrigger + R"(, {"type": "SlideTriggerView"})") + ", ";
  // Unlike the other volumes this box is no trigger, because the wall view is driven by collision
  // contacts (see Touch), not by trigger reports.
  children += Node("WallVolume", Vec3(1600, 0, 0),
                   R"({"type": "BoxCollider", "size": [6, 6, 1]}, {"type": "WallSliderView"})") +
              ", ";
  children += Node("PivotForward", kForwardPivot, "") + ", ";
  children += Node("PivotLeft", kLeftPivot, "") + ", ";
  children += Node("PivotRight", kRightPivot, "") + ", ";
  // Landing frames: the forward one 2.5 to the side of the swing's end,
  // the turn ones along the new direction (rotated, so x across is world z).
  children += Node("LandingForward", kHome + Vec3(2.5, 0, 10), "") + ", ";
  // A turn of radius 5 round PivotLeft comes out at z = 5, while this frame lies at z = 5.4. The
  // difference of 0.4 lets the turn test see that the landing moves the character across onto the
  // centre line. The x of -9 lies along the new direction and leaves the end position alone.
  children += Node("LandingLeft", kHome + Vec3(-9, 0, 5.4), "", "", Vec3(0, -90, 0)) + ", ";
  children += Node("LandingRight", kHome + Vec3(9, 0, 5.4), "", "", Vec3(0, 90, 0));
  // The root keeps the name and the LevelView of the shipped Level_1F, since this text replaces
  // that template and CourseGame starts Level_1F by default.
  return R"({"name": "Level_1F", "components": [{"type": "LevelView",
             "playerStartTransform": "Start", "checkpoints": ["C0"]}], "children": [)" +
         children + "]}";
}

// A running game on the test course (a new one per case: jump volumes
// disarm for good, and dispatches are counted).
class Course {
 public:
  explicit Course(const CourseAssets& assets) : game(assets) {}

  // Adds another bare character to the running game and may be called several times in one test.
  // With `player` false it has no PlayerControllerView, which is how the wall test tells a
  // player's death from any other.
  StandIn Character(bool player = true, Vec3 at = kHome) {
    return StandIn::Make(game.scene(), at, player);
  }
  engine::Collider& VolumeCollider(const std::string& name) {
    return game.PartComponent<engine::BoxCollider>(name);
  }
  // Calls the volume's trigger handlers directly with the character's capsule as the other
  // collider. No frame runs in between, so a test can check the effect on the next line.
  void Enter(const std::string& volume, StandIn& c) {
    game.Part(volume).gameObject().SendTriggerEnter(*c.capsule);
  }
  // Does not need an earlier Enter: the jump-start row sends only the exit.
  void Leave(const std::string& volume, StandIn& c) {
    game.Part(volume).gameObject().SendTriggerExit(*c.capsule);
  }
  // Fills in the contact as the wall would see it: collider, rigidbody and gameObject belong to
  // the character that hit it, and only thisCollider is the wall's own.
  void Touch(const std::string& wall, StandIn& c) {
    engine::Collision contact;
    contact.collider = c.capsule;
    contact.rigidbody = c.body;
    contact.gameObject = c.object;
    contact.thisCollider = &VolumeCollider(wall);
    game.Part(wall).gameObject().SendCollisionEnter(contact);
  }
  /// Dispatches of `key` ("Lose", "SlideCameraEnable", ...) since the last Forget.
  int Sent(const std::string& key) { return game.game.Dispatched("EGlobal." + key); }
  // Empties the record so that later counts start from zero. Call it after any setup whose
  // dispatches should not be counted.
  void Forget() { game.game.dispatched.clear(); }
  // A live node of the built level, or a throw if there is none. Inside this class the name hides
  // course_test::Node, which writes JSON, so the two do not clash.
  engine::Transform& Node(const std::string& name) { return game.Part(name); }

  CourseGame game;
};

// Built on first use and then shared, because each CourseAssets with a replacement copies the
// whole shipped asset folder. The tests may share it as they only read from it; a test that needs
// another level builds its own, as CourseContent does.
const CourseAssets& TestAssets() {
  static const CourseAssets assets({{"Prefabs/Levels/Level_1F", TestCourse()}});
  return assets;
}

// The table test runs each row in each of these states and derives its "all" set from this list,
// so a state left out here is not tested at all.
const std::vector<ECharacterState> kStates = {
    ECharacterState::Idle,  ECharacterState::Run,  ECharacterState::Jump, ECharacterState::Whip,
    ECharacterState::Slide, ECharacterState::Dead, ECharacterState::Dance};

// Indexes by the enum's value, so the names must stand in the order in which ECharacterState
// declares its states, and a new state needs an entry here.
std::string Name(ECharacterState s) {
  static const char* names[] = {"Idle", "Run", "Jump", "Whip", "Slide", "Dead", "Dance"};
  return names[static_cast<int>(s)];
}

// One row per thing that can happen at a volume: what the test does, the
// states in which the view acts, and how acting (or not) shows.
struct VolumeCase {
  // Becomes part of the trace, together with the state, so a failure names its row.
  const char* what;
  std::function<void(Course&, StandIn&)> act;
  // An empty set means that the view must not act in any state, as for entering a jump-start
  // volume.
  std::set<ECharacterState> actsIn;
  // `acted` is the expectation taken from actsIn, not something read from the game. Checks compare
  // against it, so one function covers both the states that act and those that must not.
  std::function<void(Course&, StandIn&, bool acted)> check;
};

// What a started swing looks like, or an armed volume that let it pass.
void ExpectSwing(Course& t, StandIn& c, bool acted, const std::string& volume,
                 const std::string& pivot, const std::string& camera) {
  // A swing hangs the character on the pivot, so turning the pivot carries it along. For that time
  // the body is kinematic and the drive is off, since either would otherwise move the character
  // against the pivot.
  EXPECT_EQ(c.object->transform().parent() == &t.Node(pivot), acted);
  EXPECT_EQ(c.body->isKinematic(), acted);
  EXPECT_EQ(c.drive->enabled(), !acted);
  // Switching off its own collider is how a used volume disarms itself. One that let the character
  // pass must keep it on for a later jumper.
  EXPECT_EQ(t.VolumeCollider(volume).enabled(), !acted);
  EXPECT_EQ(t.Sent(camera), acted ? 1 : 0);
}

// Ten rows times seven states make 70 games. Testing the full grid catches a view that acts in a
// state it should ignore as well as one that fails to act.
TEST(CourseVolumes, EachActsOnExactlyTheStatesItIsMadeFor) {
  const std::set<ECharacterState> all(kStates.begin(), kStates.end());
  const std::set<ECharacterState> jump = {ECharacterState::Jump};
  const std::set<ECharacterState> slide = {ECharacterState::Slide};
  // During a jump the whip target has to survive leaving its volume, because the rope is still on
  // its way to it; JumpEnd clears it later.
  std::set<ECharacterState> allButJump = all;
  allButJump.erase(ECharacterState::Jump);
  std::set<ECharacterState> notFinished = all;
  notFinished.erase(ECharacterState::Dead);
  notFinished.erase(ECharacterState::Dance);

  const std::vector<VolumeCase> cases = {
      {"entering a whip-start volume offers its target and direction",
       [](Course& t, StandIn& c) { t.Enter("WhipStartVolume", c); }, all,
       [](Course& t, StandIn& c, bool) {
         // The bool is ignored because the offer is made in each state, even when the character
         // cannot whip at that moment.
         EXPECT_EQ(c.view->ropePointToMove.Get(), &t.Node("Target"));
         EXPECT_EQ(c.view->ropeWrapDirection, ERopeWrapDirection::Left);
       }},
      {"leaving a whip-start volume clears the target but not the direction",
       [](Course& t, StandIn& c) {
         // Entering first gives the exit a target to clear; without it the check for null would
         // pass even if leaving did nothing.
         t.Enter("WhipStartVolume", c);
         t.Leave("WhipStartVolume", c);
       },
       allButJump,
       [](Course& t, StandIn& c, bool acted) {
         EXPECT_EQ(c.view->ropePointToMove.Get(), acted ? nullptr : &t.Node("Target"));
         EXPECT_EQ(c.view->ropeWrapDirection, ERopeWrapDirection::Left);
       }},
      {"entering a jump-start volume",
       [](Course& t, StandIn& c) { t.Enter("JumpStartVolume", c); },
       {},
       [](Course&, StandIn& c, bool) { EXPECT_FALSE(c.trail->emitting()); }},
      {"leaving a jump-start volume plays the jump (swing trails on)",
       [](Course& t, StandIn& c) { t.Leave("JumpStartVolume", c); }, jump,
       [](Course&, StandIn& c, bool acted) { EXPECT_EQ(c.trail->emitting(), acted); }},
      {"entering a jump volume starts the forward swing",
       [](Course& t, StandIn& c) { t.Enter("JumpForwardVolume", c); }, jump,
       [](Course& t, StandIn& c, bool acted) {
         ExpectSwing(t, c, acted, "JumpForwardVolume", "PivotForward", "JumpForwardCameraEnable");
       }},
      {"entering a jump-left volume starts the left turn",
       [](Course& t, StandIn& c) { t.Enter("JumpLeftVolume", c); }, jump,
       [](Course& t, StandIn& c, bool acted) {
         ExpectSwing(t, c, acted, "JumpLeftVolume", "PivotLeft", "JumpLeftCameraEnable");
       }},
      {"entering a jump-right volume starts the right turn",
       [](Course& t, StandIn& c) { t.Enter("JumpRightVolume", c); }, jump,
       [](Course& t, StandIn& c, bool acted) {
         ExpectSwing(t, c, acted, "JumpRightVolume", "PivotRight", "JumpRightCameraEnable");
       }},
      {"entering a slide volume holds the slide and shows the slide shot",
       [](Course& t, StandIn& c) { t.Enter("SlideVolume", c); }, slide,
       [](Course& t, StandIn& c, bool acted) {
         // canStand turning false is what holds the slide: the character may not get up until the
         // volume is left. The controller, in contrast, is stored in each state, as the last check
         // here shows.
         EXPECT_EQ(c.view->canStand, !acted);
         EXPECT_EQ(t.Sent("SlideCameraEnable"), acted ? 1 : 0);
         EXPECT_TRUE(t.game.PartComponent<SlideTriggerView>("SlideVolume").playerController);
       }},
      {"leaving a slide volume ends the slide",
       [](Course& t, StandIn& c) {
         t.Enter("SlideVolume", c);
         // Drops the SlideCameraEnable sent on entering, so the counts below cover the exit alone.
         t.Forget();
         t.Leave("SlideVolume", c);
       },
       slide,
       [](Course& t, StandIn& c, bool acted) {
         // Holds in both cases: a held slide gets canStand back on leaving, and in the other
         // states entering never took it away.
         EXPECT_TRUE(c.view->canStand);
         if (acted) {
           EXPECT_EQ(c.view->CharacterState(), ECharacterState::Run);
         }
         // The total is checked as well as the single key, so an extra dispatch of another kind
         // fails too.
         EXPECT_EQ(t.game.game.dispatched.size(), acted ? 1u : 0u);
         EXPECT_EQ(t.Sent("SecondaryCamerasDisable"), acted ? 1 : 0);
         // Not sliding: the controller seen entering stays stored.
         EXPECT_EQ(static_cast<bool>(
                       t.game.PartComponent<SlideTriggerView>("SlideVolume").playerController),
                   !acted);
       }},
      {"touching a wall kills and loses, unless the stage has its result",
       [](Course& t, StandIn& c) { t.Touch("WallVolume", c); }, notFinished,
       [](Course& t, StandIn& c, bool acted) {
         if (acted) {
           EXPECT_EQ(c.view->CharacterState(), ECharacterState::Dead);
         }
         EXPECT_EQ(t.Sent("Lose"), acted ? 1 : 0);
       }},
  };

  for (const VolumeCase& row : cases) {
    for (ECharacterState state : kStates) {
      SCOPED_TRACE(std::string(row.what) + ", in " + Name(state));
      // A fresh game for each pair of row and state, so a disarmed volume or a dead character
      // cannot leak into the next one.
      Course t(TestAssets());
      StandIn c = t.Character();
      c.view->SetState(state);
      // Must come after SetState and before the action, so that only dispatches caused by the
      // action are counted.
      t.Forget();
      row.act(t, c);
      const bool acted = row.actsIn.count(state) > 0;
      row.check(t, c, acted);
      // Only the wall and the end of a held slide change the state.
      if (!acted) {
        EXPECT_EQ(c.view->CharacterState(), state);
      }
    }
  }
}

// Three characters meet the same volume in one game: a runner who must not use it up, a jumper who
// does, and a late jumper who must find it spent.
TEST(JumpVolumes, SwingOnlyAJumpingCharacterAndOnlyOnce) {
  Course t(TestAssets());
  StandIn runner = t.Character();
  runner.view->SetState(ECharacterState::Run);
  t.Enter("JumpForwardVolume", runner);  // no jump: passes, the volume stays armed
  EXPECT_TRUE(t.VolumeCollider("JumpForwardVolume").enabled());
  EXPECT_EQ(runner.object->transform().parent(), nullptr);

  StandIn first = t.Character(true, kHome + Vec3(0, 0, -1));
  first.view->SetState(ECharacterState::Jump);
  t.Enter("JumpForwardVolume", first);
  EXPECT_EQ(first.object->transform().parent(), &t.Node("PivotForward"));

  // Reports still on their way, and later jumpers, find it disarmed.
  StandIn second = t.Character(true, kHome + Vec3(0, 0, -2));
  second.view->SetState(ECharacterState::Jump);
  t.Enter("JumpForwardVolume", second);
  EXPECT_EQ(second.object->transform().parent(), nullptr);
  EXPECT_FALSE(second.body->isKinematic());
  // One dispatch over the whole test: neither the runner nor the second jumper may switch the
  // camera.
  EXPECT_EQ(t.Sent("JumpForwardCameraEnable"), 1);
}

// When the landing and the end of a swing come, and the lowest point of a
// turn, in seconds after the character entered.
struct SwingTimes {
  // A value of -1 means the event was not seen. It then fails the comparison with the expected
  // time, so a swing that never ends shows up as a failure and not as a hang.
  double landed = -1, ended = -1, lowest = -1;
};

// Plays one swing in its own game and watches it from outside, frame by frame. Leaving the pivot
// counts as the landing and the return to Run as the end. For the forward swing these lie half a
// second apart, for the turns they fall together.
SwingTimes MeasureSwing(const std::string& volume, const std::string& pivot, float animSpeed) {
  Course t(TestAssets());
  StandIn c = t.Character();
  c.view->animSpeed = animSpeed;
  c.view->SetState(ECharacterState::Jump);
  engine::Scene& scene = t.game.scene();
  const double start = scene.time().time();
  t.Enter(volume, c);
  SwingTimes times;
  float lowest = c.position().y;
  // Gives up after 3 seconds, twice the longest expected swing.
  while (scene.time().time() - start < 3 && times.ended < 0) {
    scene.Tick(1.0f / 240);
    const double at = scene.time().time() - start;
    if (times.landed < 0 && c.object->transform().parent() != &t.Node(pivot)) times.landed = at;
    if (times.ended < 0 && c.view->CharacterState() == ECharacterState::Run) times.ended = at;
    // Each new low overwrites the time, so the last one kept is the bottom of the path. The 1e-4
    // margin keeps rounding noise from counting as a new low.
    if (c.position().y < lowest - 1e-4f) {
      lowest = c.position().y;
      times.lowest = at;
    }
  }
  return times;
}

TEST(JumpVolumes, TwiceTheAnimationSpeedHalvesEverySwingTime) {
  struct Case {
    const char* volume;
    const char* pivot;
    double landed, ended, lowest;  // at animSpeed 1; lowest -1: no dip
  };
  const Case cases[] = {
      {"JumpForwardVolume", "PivotForward", 1.0, 1.5, -1},
      {"JumpLeftVolume", "PivotLeft", 1.5, 1.5, 0.75},
      {"JumpRightVolume", "PivotRight", 1.5, 1.5, 0.75},
  };
  // Events are only seen at the end of a frame, so a time can be off by about one frame. The
  // tolerance of 1.5 frames is 6.25 ms.
  const double frame = 1.0 / 240;
  for (const Case& c : cases) {
    for (float speed : {1.0f, 2.0f}) {
      SCOPED_TRACE(std::string(c.volume) + " at animSpeed " + std::to_string(speed));
      const SwingTimes times = MeasureSwing(c.volume, c.pivot, speed);
      // The table holds times at speed 1. At speed 2 the forward swing should land at 0.5 s and
      // end at 0.75 s, and a turn should reach its lowest point at 0.375 s.
      EXPECT_NEAR(times.landed, c.landed / speed, 1.5 * frame);
      EXPECT_NEAR(times.ended, c.ended / speed, 1.5 * frame);
      // A lowest of -1 in the table skips this comparison; the time is measured all the same.
      if (c.lowest > 0) {
        EXPECT_NEAR(times.lowest, c.lowest / speed, 1.5 * frame);
      }
    }
  }
}

TEST(JumpVolumes, TheForwardSwingEndsWhereThePendulumPutsIt) {
  // The pivot is h = 7 above and d = 3 ahead: a -65 degree turn moves a
  // hanging point 0.906 h + 0.577 d ahead and 0.577 h - 0.906 d up.
  Course t(TestAssets());
  StandIn c = t.Character();
  c.view->SetState(ECharacterState::Jump);
  t.Enter("JumpForwardVolume", c);
  t.game.Run(1.0f);
  // With s about 0.906 and k about 0.423 the swing rises 7 * 0.577 - 3 * 0.906 = 1.32 and goes 7 *
  // 0.906 + 3 * 0.577 = 8.08 ahead, so the expected position is about (502.5, 1.32, 8.08).
  const float h = 7, d = 3, s = std::sin(glm::radians(65.0f)), k = std::cos(glm::radians(65.0f));
  // x: on the landing frame's centre line, 2.5 to the side of the swing.
  EXPECT_LT(
      glm::length(c.position() - (kHome + Vec3(2.5f, h * (1 - k) - d * s, h * s + d * (1 - k)))),
      1e-3f);
  // The release speed is 12, directed ahead but tipped up by 65 degrees: about 10.88 up and 5.07
  // forward.
  EXPECT_LT(glm::length(c.body->velocity() - 12.0f * Vec3(0, s, k)), 1e-3f);
  EXPECT_FALSE(c.body->isKinematic());
  EXPECT_FALSE(c.drive->enabled()) << "no drive while straightening";
  // Brings the total to 1.5 s, the end of the swing. By then the pitch is back to zero, the drive
  // is on again and the secondary cameras have been switched off once.
  t.game.Run(0.5f);
  EXPECT_NEAR(c.object->transform().localEulerAngles().x, 0, 1e-3f);
  EXPECT_TRUE(c.drive->enabled());
  EXPECT_EQ(t.Sent("SecondaryCamerasDisable"), 1);
}

// A wall or the finish met between the landing and the end of the forward
// swing is final: the swing's end neither revives nor drives the character.
TEST(JumpVolumes, AWallOrTheFinishWhileLandingIsNotUndoneByTheSwingsEnd) {
  struct Case {
    const char* what;
    void (*meet)(Course&, StandIn&);
    ECharacterState after;
  };
  const Case cases[] = {
      {"wall", [](Course& t, StandIn& c) { t.Touch("WallVolume", c); }, ECharacterState::Dead},
      {"finish", [](Course&, StandIn& c) { c.view->Dance(); }, ECharacterState::Dance},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Course t(TestAssets());
    StandIn c = t.Character();
    c.view->SetState(ECharacterState::Jump);
    t.Enter("JumpForwardVolume", c);
    // 1.1 s lies between the landing at 1.0 s and the end at 1.5 s. The assertion below confirms
    // the landing, since the case would prove nothing if the character still hung on the pivot.
    t.game.Run(1.1f);  // landed, straightening
    ASSERT_EQ(c.object->transform().parent(), nullptr);
    k.meet(t, c);
    // Reaches 1.7 s, so whatever the swing does at 1.5 s has had its chance to overwrite Dead or
    // Dance.
    t.game.Run(0.6f);  // past the swing's end
    EXPECT_EQ(c.view->CharacterState(), k.after);
    EXPECT_FALSE(c.drive->enabled());
  }
}

// Goes through whip, flight and landing by direct calls, without a jump volume, so that only the
// handling of the target is tested. JumpEnd has to tell the target just used from one offered in
// the air, and clear only the first.
TEST(JumpVolumes, ALandingKeepsTheTargetOfAVolumeMetDuringTheSwing) {
  struct Case {
    const char* what;
    bool enterNext, leaveNext;
    const char* targetAfter;  // nullptr: none
  };
  const Case cases[] = {
      {"only the swing's own volume", false, false, nullptr},
      {"still inside the next volume", true, false, "NextTarget"},
      {"the next volume met and left in the air", true, true, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Course t(TestAssets());
    StandIn c = t.Character();
    c.view->SetState(ECharacterState::Run);
    t.Enter("WhipStartVolume", c);
    c.view->Whip(ERopeWrapDirection::Left);
    ASSERT_EQ(c.view->CharacterState(), ECharacterState::Jump);
    c.view->OnWhip();
    t.Leave("WhipStartVolume", c);
    EXPECT_EQ(c.view->ropePointToMove.Get(), &t.Node("Target")) << "kept for the flying throw";
    if (k.enterNext) t.Enter("NextWhipStartVolume", c);
    // Leaving in the air does not clear the target at once, as the character is in Jump, so it
    // falls to JumpEnd to drop a target whose volume is already behind.
    if (k.leaveNext) t.Leave("NextWhipStartVolume", c);
    c.view->JumpEnd();
    EXPECT_EQ(c.view->ropePointToMove.Get(), k.targetAfter ? &t.Node(k.targetAfter) : nullptr);
    if (k.targetAfter) {
      // Right is the direction the next volume asks for. Reaching Jump shows that the kept target
      // is usable, not merely non-null.
      c.view->Whip(ERopeWrapDirection::Right);
      EXPECT_EQ(c.view->CharacterState(), ECharacterState::Jump) << "the next swipe hits";
    }
  }
}

TEST(JumpVolumes, TheTurnsComeOutAQuarterRoundFacingTheNewWay) {
  for (int side : {-1, 1}) {
    SCOPED_TRACE(side < 0 ? "left" : "right");
    Course t(TestAssets());
    StandIn c = t.Character();
    c.view->SetState(ECharacterState::Jump);
    t.Enter(side < 0 ? "JumpLeftVolume" : "JumpRightVolume", c);
    // The height: down 3 in a straight line, then up to 2 above the entry
    // with an exponential ease-in (a quarter of the way at half its time is
    // 5 * 2^-5 above the bottom).
    t.game.Run(0.375f, 1.0f / 240);
    EXPECT_NEAR(c.position().y, -1.5f, 0.03f);
    t.game.Run(0.75f, 1.0f / 240);
    // At 1.125 s the rise is half over in time but has gained only 5 / 32 = 0.16 of its 5 units,
    // so the height is about -2.84.
    EXPECT_NEAR(c.position().y, -3 + 5 * std::pow(2.0f, -5.0f), 0.03f);
    t.game.Run(0.375f, 1.0f / 240);
    // A quarter circle of radius 5 round the pivot, 2 up; the landing frames
    // sit 0.4 further along the old way, so the centre line moves it there.
    EXPECT_LT(glm::length(c.position() - (kHome + Vec3(side * 5.0f, 2, 5.4f))), 1e-3f);
    EXPECT_LT(glm::length(c.object->transform().forward() - Vec3(side, 0, 0)), 1e-4f);
    EXPECT_LT(glm::length(c.body->velocity() - 10.0f * Vec3(side, 0, 0)), 1e-3f);
    EXPECT_EQ(c.view->CharacterState(), ECharacterState::Run);
    EXPECT_TRUE(c.drive->enabled());
    // The pivot itself has turned a quarter round. The angle of a rotation carries no sign here,
    // so 90 fits both sides, and the facing check above tells left from right.
    EXPECT_NEAR(
        glm::degrees(glm::angle(t.Node(side < 0 ? "PivotLeft" : "PivotRight").localRotation())), 90,
        1e-2f);
  }
}

TEST(JumpVolumes, ACharacterGoneMidSwingIsLeftAlone) {
  for (const char* volume : {"JumpForwardVolume", "JumpLeftVolume"}) {
    SCOPED_TRACE(volume);
    Course t(TestAssets());
    StandIn c = t.Character();
    c.view->SetState(ECharacterState::Jump);
    t.Enter(volume, c);
    t.game.Run(0.3f);
    // Comes well before either swing would land. From here on the pointers in `c` must not be
    // used, which is why the checks look only at dispatches and the log.
    t.game.scene().Destroy(*c.object);
    t.Forget();
    // Runs past 1.5 s, when the swing would have ended. A SecondaryCamerasDisable would mean that
    // its end still ran for the missing character.
    t.game.Run(2);
    EXPECT_EQ(t.Sent("SecondaryCamerasDisable"), 0);
    EXPECT_EQ(t.game.game.log.Errors(), 0);
  }
}

TEST(SlideVolume, HoldsASlideThatEntersItAndNotOneThatStartsInside) {
  Course t(TestAssets());
  {
    SCOPED_TRACE("slid in");
    StandIn c = t.Character();
    c.view->SetState(ECharacterState::Run);
    c.view->Slide();
    t.Enter("SlideVolume", c);
    // Three times the wait after which a slide normally stands up, so still sliding here can only
    // come from the volume's hold.
    t.game.Run(c.view->slideDelay * 3);
    EXPECT_EQ(c.view->CharacterState(), ECharacterState::Slide);
    t.Leave("SlideVolume", c);
    EXPECT_EQ(c.view->CharacterState(), ECharacterState::Run);
    EXPECT_FLOAT_EQ(c.capsule->height(), CharacterView::kRunHeight);
  }
  {
    SCOPED_TRACE("ran in, then slid");
    StandIn c = t.Character(true, kHome + Vec3(0, 0, 10));
    c.view->SetState(ECharacterState::Run);
    // Entering in Run does not take canStand away, so the slide begun inside the volume ends after
    // slideDelay although the character never left.
    t.Enter("SlideVolume", c);
    c.view->Slide();
    t.game.Run(c.view->slideDelay + 0.1f);
    EXPECT_EQ(c.view->CharacterState(), ECharacterState::Run) << "stood up after its own wait";
  }
}

TEST(WallSlider, KillsALivingCharacterOnceAndOnlyThePlayerLoses) {
  Course t(TestAssets());
  StandIn player = t.Character();
  player.view->SetState(ECharacterState::Run);
  t.Touch("WallVolume", player);
  t.Touch("WallVolume", player);  // a second contact start: dead already, nothing more
  EXPECT_EQ(player.view->CharacterState(), ECharacterState::Dead);
  EXPECT_EQ(t.Sent("Lose"), 1);
  // Without a player controller the character still dies, but the stage is not lost, so the count
  // stays at 1.
  StandIn other = t.Character(false, kHome + Vec3(0, 0, 10));
  other.view->SetState(ECharacterState::Run);
  t.Touch("WallVolume", other);
  EXPECT_EQ(other.view->CharacterState(), ECharacterState::Dead);
  EXPECT_EQ(t.Sent("Lose"), 1);
  StandIn dancer = t.Character(true, kHome + Vec3(0, 0, 20));
  dancer.view->Dance();
  t.Touch("WallVolume", dancer);
  EXPECT_EQ(dancer.view->CharacterState(), ECharacterState::Dance) << "a finished stage stays won";
  EXPECT_EQ(t.Sent("Lose"), 1);
  // Anything without a character is ignored.
  engine::Collision rock;
  // The slide volume's box stands in for the foreign object: it has a collider and a game object
  // but no CharacterView.
  rock.collider = &t.VolumeCollider("SlideVolume");
  rock.gameObject = &t.game.Part("SlideVolume").gameObject();
  t.game.Part("WallVolume").gameObject().SendCollisionEnter(rock);
  EXPECT_EQ(t.Sent("Lose"), 1);
}

// A course whose volumes miss their nodes: each says so once, by name, when
// the level is built, and a jump volume without a pivot lets the jumper by.
TEST(CourseContent, MissingNodesAreNamedAtLoadAndSwingNothing) {
  // LonelyJump names neither of its nodes, and ThinWhip breaks two rules at once: its target has a
  // single child and its direction is Down. Nothing else is wrong, so each message can be traced
  // to one cause.
  const std::string level = R"({"name": "Level_1F", "components": [{"type": "LevelView",
      "playerStartTransform": "Start", "checkpoints": ["C0"]}], "children": [{"name": "Start"},
      {"name": "C0", "transform": {"position": [0, 0, 30]}, "components": [
         {"type": "BoxCollider", "isTrigger": true}, {"type": "CheckpointTriggerView"}]},
      {"name": "LonelyJump", "transform": {"position": [1000, 0, 0]}, "components": [
         {"type": "BoxCollider", "isTrigger": true}, {"type": "JumpForwardTriggerView"}]},
      {"name": "ThinWhip", "transform": {"position": [1100, 0, 0]}, "components": [
         {"type": "BoxCollider", "isTrigger": true},
         {"type": "WhipStartTriggerView", "ropePointToMove": "OneChild", "ropeWrapDirection": "Down"}]},
      {"name": "OneChild", "children": [{"name": "Only"}]}]})";
  const CourseAssets assets({{"Prefabs/Levels/Level_1F", level}});
  Course t(assets);
  auto& log = t.game.game.log;
  // Read before any character exists, so these errors come from building the level and not from
  // meeting a volume. Exactly one of each means the complaint is not repeated.
  EXPECT_EQ(log.Errors("JumpForwardTriggerView on 'LonelyJump' has no rotationPoint"), 1);
  EXPECT_EQ(log.Errors("JumpForwardTriggerView on 'LonelyJump' has no landingPlatform"), 1);
  EXPECT_EQ(log.Errors("'OneChild' needs at least two children"), 1);
  EXPECT_EQ(log.Errors("WhipStartTriggerView on 'ThinWhip' asks for a direction no swipe"), 1);

  StandIn c = t.Character();
  c.view->SetState(ECharacterState::Jump);
  t.Enter("LonelyJump", c);
  EXPECT_EQ(c.object->transform().parent(), nullptr);
  EXPECT_FALSE(c.body->isKinematic());
  // The volume stays armed because no swing began; only a started swing uses it up.
  EXPECT_TRUE(t.VolumeCollider("LonelyJump").enabled());
  // A differently worded message from the one counted at load, naming the volume and not the view
  // type, so the two counts do not mix.
  EXPECT_EQ(log.Errors("jump volume 'LonelyJump' has no rotationPoint"), 1);
}

}  // namespace
