// Shots and the brain: which shot is live, how the camera gets there, and
// what a shot does when its targets move, turn or disappear.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/cameras/cameras.h"
#include "platform/render/render.h"
#include "platform/resources/resources.h"
#include "support/scratch_dir.h"

namespace engine {
namespace {

// Sixty ticks make a second, so with a blend time of 1 a Tick(30) stops half way.
constexpr float kFrame = 1.0f / 60;

// Compares each axis on its own, so the tolerance is per component and not a distance.
void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A scene with one camera object, carrying both Camera and CameraBrain, and a runner for the shots
// to film. Blends default to a cut, so after a single Tick the camera stands exactly where the
// live shot does; tests about blending set a style and a time of their own.
struct CamerasTest : ::testing::Test {
  CamerasTest() {
    scene.log().SetEchoToStderr(false);
    GameObject& eye = scene.CreateObject("Main Camera");
    eye.SetTag(std::string(Camera::kMainCameraTag));
    camera = &eye.AddComponent<Camera>();
    brain = &eye.AddComponent<CameraBrain>();
    brain->defaultBlendStyle = BlendStyle::Cut;
    target = &scene.CreateObject("Runner").transform();
  }

  /// A rigid shot standing `offset` from the runner, looking at it.
  VirtualCamera& AddShot(const std::string& name, int priority, bool on = true,
                         Vec3 offset = {0, 5, -9}) {
    GameObject& o = scene.CreateObject(name);
    VirtualCamera& shot = o.AddComponent<VirtualCamera>();
    shot.priority = priority;
    shot.follow = target;
    shot.lookAt = target;
    shot.followOffset = offset;
    shot.lookAtOffset = Vec3(0);
    // With all damping at zero the shot reaches its place in one update, and expected positions
    // are simply target plus offset.
    shot.positionDamping = Vec3(0);
    shot.headingDamping = 0;
    shot.rotationDamping = 0;
    // Comes last, once the shot is fully set up. The order of switching on also decides between
    // shots of equal priority.
    shot.SetOn(on);
    return shot;
  }
  Vec3 eye() const { return brain->transform().position(); }
  void Tick(int frames = 1, float seconds = kFrame) {
    for (int i = 0; i < frames; ++i) scene.Tick(seconds);
  }

  Scene scene;
  Camera* camera = nullptr;
  CameraBrain* brain = nullptr;
  Transform* target = nullptr;
};

// ------------------------------------------------------------ the live shot

TEST_F(CamerasTest, LiveShotIsTheHighestPriorityThenTheLastSwitchedOn) {
  struct Case {
    const char* what;
    // The shift by one is needed because 0 has no negative: -1 switches off shot 0, and -3
    // switches off shot 2.
    std::vector<int> switchOn;  // shot indices, in order; a negative index switches -i-1 off
    int live;                   // index, -1 for none
  };
  // Shots: 0 runner (10), 1 jump forward (20), 2 jump left (20), 3 start (30).
  const Case cases[] = {
      {"runner alone", {0}, 0},
      {"a secondary shot wins over the runner", {0, 1}, 1},
      {"the runner switched on after it still loses", {1, 0}, 1},
      {"equal priorities: the later one", {0, 1, 2}, 2},
      {"equal priorities, other order", {0, 2, 1}, 1},
      {"switching the later one off gives the earlier back", {0, 1, 2, -3}, 1},
      {"off and on again makes a shot the latest", {0, 1, 2, -2, 1}, 1},
      {"a higher priority beats any order", {3, 1, 2, 0}, 3},
      {"all secondary shots off: the runner", {0, 1, 2, 3, -2, -3, -4}, 0},
      {"nothing on", {0, -1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene local;
    std::vector<VirtualCamera*> shots;
    const int priorities[] = {10, 20, 20, 30};
    for (int p : priorities) {
      VirtualCamera& shot = local.CreateObject("Shot").AddComponent<VirtualCamera>();
      shot.priority = p;
      // A new shot is on by itself. Switching all of them off first leaves the order entirely to
      // the list of the case.
      shot.SetOn(false);
      shots.push_back(&shot);
    }
    // In the row {0, 1, 2, -2, 1}, shot 2 is the latest until -2 switches shot 1 off and 1
    // switches it on again. Shot 1 is then the later of the two with priority 20 and wins.
    for (int i : c.switchOn) {
      if (i >= 0) {
        shots[i]->SetOn(true);
      } else {
        shots[-i - 1]->SetOn(false);
      }
    }
    // Asks the registry directly, so the choice is tested without a brain, a blend or a tick.
    VirtualCamera* live = local.Module<ShotRegistry>().PickLive();
    EXPECT_EQ(live, c.live < 0 ? nullptr : shots[c.live]);
  }
}

TEST_F(CamerasTest, BrainFilmsTheLiveShotAndHoldsWhenNoneIsOn) {
  VirtualCamera& runner = AddShot("Runner shot", 10);
  VirtualCamera& jump = AddShot("Jump shot", 20, false, {6, 2, 0});
  // The runner at z 10 plus the offset (0, 5, -9) gives the (0, 5, 1) expected below.
  target->SetPosition({0, 0, 10});
  Tick();
  EXPECT_EQ(brain->liveShot(), &runner);
  ExpectNear(eye(), {0, 5, 1});

  jump.SetOn(true);
  Tick();
  EXPECT_EQ(brain->liveShot(), &jump);
  ExpectNear(eye(), {6, 2, 10});

  jump.SetOn(false);
  runner.SetOn(false);
  brain->transform().SetPosition({1, 2, 3});  // game code may place the camera meanwhile
  // With no live shot the brain must leave the transform alone, or the position just set by hand
  // would be overwritten.
  Tick(3);
  EXPECT_EQ(brain->liveShot(), nullptr);
  ExpectNear(eye(), {1, 2, 3});
}

TEST_F(CamerasTest, ShotOnAnInactiveObjectIsOff) {
  VirtualCamera& runner = AddShot("Runner shot", 10);
  VirtualCamera& slide = AddShot("Slide shot", 20);
  // The shot itself was never switched off and has the higher priority. Its object being inactive
  // is enough to take it out of the choice.
  slide.gameObject().SetActive(false);
  EXPECT_FALSE(slide.isOn());
  Tick();
  EXPECT_EQ(brain->liveShot(), &runner);
}

// ------------------------------------------------------------ blends

TEST_F(CamerasTest, BlendGoesFromTheOldShotToTheNewOverTheBlendTime) {
  brain->defaultBlendStyle = BlendStyle::Linear;
  brain->defaultBlendTime = 1;
  AddShot("A", 10, true, {0, 0, -10});
  VirtualCamera& b = AddShot("B", 20, false, {10, 0, 0});
  Tick();  // A goes live, blending in from where the camera stood
  Tick(60);
  ExpectNear(eye(), {0, 0, -10});

  b.SetOn(true);
  Tick(30);  // half a second
  EXPECT_TRUE(brain->isBlending());
  EXPECT_NEAR(brain->blendProgress(), 0.5f, 1e-3f);
  // Half way between (0, 0, -10) and (10, 0, 0), in a straight line.
  ExpectNear(eye(), {5, 0, -5}, 1e-2f);
  Tick(30);
  ExpectNear(eye(), {10, 0, 0});
  // Sixty frame times added as floats may end slightly below 1, so the end of the blend is only
  // asked for one frame later.
  Tick();
  EXPECT_FALSE(brain->isBlending());
}

TEST_F(CamerasTest, EaseInOutStartsAndEndsSlowly) {
  brain->defaultBlendStyle = BlendStyle::EaseInOut;
  brain->defaultBlendTime = 1;
  AddShot("A", 10, true, {0, 0, -10});
  Tick(61);
  // Switched on at once, so the next Tick is the first frame of its blend.
  VirtualCamera& b = AddShot("B", 20, true, {10, 0, -10});
  Tick(6);                                                 // a tenth of the way in time
  // The curve is t * t * (3 - 2t). A linear blend would already have moved by 1 here instead of
  // 0.28.
  EXPECT_NEAR(eye().x, 10 * (0.01f * (3 - 0.2f)), 0.05f);  // smoothstep(0.1) = 0.028
  Tick(24);
  EXPECT_NEAR(eye().x, 5, 0.05f);
  EXPECT_EQ(brain->liveShot(), &b);
}

TEST_F(CamerasTest, ShotBlendTimeOverridesTheDefaultAndZeroCuts) {
  brain->defaultBlendStyle = BlendStyle::Linear;
  brain->defaultBlendTime = 5;
  AddShot("A", 10, true, {0, 0, -10});
  // The first shot also blends in, over the default 5 s or 300 frames. That has to be over before
  // B is added.
  Tick(400);
  VirtualCamera& b = AddShot("B", 20, false, {10, 0, -10});
  // Zero is a time like any other and means a cut; it must not be read as "not set" and fall back
  // to the default 5 s.
  b.blendInTime = 0;
  b.SetOn(true);
  Tick();
  ExpectNear(eye(), {10, 0, -10});
  EXPECT_FALSE(brain->isBlending());
}

// Three times compete when the slide shot goes off: the default 4, the runner's blend in of 2 and
// the slide's blend out of 0.5. The blend out of the shot being left wins.
TEST_F(CamerasTest, LeavingAShotWithABlendOutTimeTakesThatTime) {
  brain->defaultBlendStyle = BlendStyle::Linear;
  brain->defaultBlendTime = 4;
  VirtualCamera& runner = AddShot("Runner", 10, true, {0, 0, -10});
  runner.blendInTime = 2;
  VirtualCamera& slide = AddShot("Slide", 20, true, {10, 0, -10});
  slide.blendOutTime = 0.5f;
  // Long enough for the slide's own first blend, which has no time set yet and so takes the
  // default 4 s.
  Tick(300);
  slide.SetOn(false);
  Tick(15);  // a quarter of a second: half of the slide's way out
  ExpectNear(eye(), {5, 0, -10}, 0.05f);
  // Into the slide again, and out of the runner: the slide's own blend in.
  slide.blendInTime = 1;
  slide.SetOn(true);
  // Just over the 1 s set above. With the default 4 s the camera would still be on its way.
  Tick(62);
  EXPECT_FALSE(brain->isBlending());
  ExpectNear(eye(), {10, 0, -10});
}

TEST_F(CamerasTest, BlendOutOfAShotThatWentOffStartsFromWhereTheCameraWas) {
  brain->defaultBlendStyle = BlendStyle::Linear;
  brain->defaultBlendTime = 1;
  VirtualCamera& runner = AddShot("Runner", 10, true, {0, 0, -10});
  VirtualCamera& jump = AddShot("Jump", 20, true, {10, 0, 0});
  Tick(120);
  EXPECT_EQ(brain->liveShot(), &jump);
  ExpectNear(eye(), {10, 0, 0});

  jump.SetOn(false);  // the jump ends: the jump shot stops moving
  // Moved only after the jump shot went off, so the two ends of the blend tell apart whether that
  // shot still follows. The frozen jump pose stays at z 0 and the runner shot goes to z 90, which
  // gives 45; if both followed, it would be 95.
  target->SetPosition({0, 0, 100});
  Tick(30);
  EXPECT_EQ(brain->liveShot(), &runner);
  // Halfway from the frozen jump pose to the runner shot at its new place.
  ExpectNear(eye(), {5, 0, 45}, 0.2f);
}

TEST_F(CamerasTest, BlendKeepsFollowingAPreviousShotThatIsStillOn) {
  brain->defaultBlendStyle = BlendStyle::Linear;
  brain->defaultBlendTime = 1;
  AddShot("Runner", 10, true, {0, 0, -10});
  Tick(120);
  AddShot("Jump", 20, true, {10, 0, 0});
  // Both shots move with the runner; the blend moves with them.
  for (int i = 0; i < 30; ++i) {
    target->Translate({0, 0, 1});
    Tick();
  }
  // With the runner at z 30 the shots stand at (0, 0, 20) and (10, 0, 30), and the middle of these
  // is (5, 0, 25).
  ExpectNear(eye(), {5, 0, 30 - 5}, 0.2f);
}

TEST_F(CamerasTest, InterruptedBlendContinuesFromThePictureOnScreen) {
  brain->defaultBlendStyle = BlendStyle::Linear;
  brain->defaultBlendTime = 1;
  AddShot("A", 10, true, {0, 0, -10});
  Tick(120);
  VirtualCamera& b = AddShot("B", 20, true, {10, 0, -10});
  Tick(30);
  const Vec3 halfway = eye();
  // C lies 15 away from the halfway picture, so the first frame of a 1 s blend moves by 15 / 60 =
  // 0.25. Starting again from A or B would instead be a jump of about 5, well over the 0.5
  // allowed.
  VirtualCamera& c = AddShot("C", 30, true, {-10, 0, -10});
  Tick();
  // No jump back to A or B: the first frame of the new blend is next to the old picture.
  EXPECT_LT(glm::length(eye() - halfway), 0.5f);
  Tick(60);
  ExpectNear(eye(), {-10, 0, -10});
  EXPECT_EQ(brain->liveShot(), &c);
  (void)b;
}

// The shots stand at z 8 and z 32 with the runner at z 20 between them, and look in opposite
// directions. Turning the view by half a circle on its own could lose the runner on the way, so
// each frame of the blend is checked, not only its end.
TEST_F(CamerasTest, BlendBetweenShotsFacingEachOtherKeepsTheirTargetInThePicture) {
  brain->defaultBlendStyle = BlendStyle::Linear;
  brain->defaultBlendTime = 1;
  target->SetPosition({0, 0, 20});
  AddShot("Behind", 10, true, {0, 4, -12});
  Tick(120);
  AddShot("In front", 20, true, {0, 4, 12});
  for (int i = 0; i < 60; ++i) {
    Tick();
    // The point is in pixels of a 540 by 960 screen. Its z is positive in front of the camera, and
    // this is tested first because x and y mean nothing for a point behind it.
    const Vec3 at = camera->WorldToScreenPoint(target->position(), 540, 960);
    ASSERT_GT(at.z, 0) << "frame " << i << ": the runner is behind the camera";
    ASSERT_TRUE(at.x >= 0 && at.x <= 540 && at.y >= 0 && at.y <= 960)
        << "frame " << i << ": the runner is off screen at " << at.x << ", " << at.y;
  }
  ExpectNear(eye(), {0, 4, 32});
}

TEST_F(CamerasTest, BrainCopiesTheLensAndBlendsTheFieldOfView) {
  brain->defaultBlendStyle = BlendStyle::Linear;
  brain->defaultBlendTime = 1;
  VirtualCamera& a = AddShot("A", 10);
  a.fieldOfView = 40;
  a.nearClipPlane = 0.5f;
  a.farClipPlane = 250;
  Tick(120);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
  EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.5f);
  EXPECT_FLOAT_EQ(camera->farClipPlane, 250);
  VirtualCamera& b = AddShot("B", 20);
  b.fieldOfView = 80;
  Tick(30);
  // Half way from 40 to 80.
  EXPECT_NEAR(camera->fieldOfView, 60, 0.5f);
}

TEST_F(CamerasTest, BlendsRunOnGameTimeUnlessTheBrainIgnoresTheTimeScale) {
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "real time" : "game time");
    Scene local;
    GameObject& eyeObject = local.CreateObject("Eye");
    CameraBrain& b = eyeObject.AddComponent<CameraBrain>();
    b.defaultBlendStyle = BlendStyle::Linear;
    b.defaultBlendTime = 1;
    b.ignoreTimeScale = ignore;
    local.CreateObject("A").AddComponent<VirtualCamera>();
    // Lets the first shot's own blend finish at normal speed before time is slowed.
    for (int i = 0; i < 120; ++i) local.Tick(kFrame);
    VirtualCamera& next = local.CreateObject("B").AddComponent<VirtualCamera>();
    next.priority = 20;
    local.time().SetTimeScale(0.01f);
    // Half a second of real time is only 0.005 s of game time at this scale. With a blend time of
    // 1 these are also the two expected values of progress.
    for (int i = 0; i < 30; ++i) local.Tick(kFrame);
    EXPECT_NEAR(b.blendProgress(), ignore ? 0.5f : 0.005f, 1e-3f);
  }
}

// ------------------------------------------------------------ following

TEST_F(CamerasTest, HeadingFrameTurnsWithTheTargetButIgnoresPitchAndRoll) {
  AddShot("Runner", 10, true, {0, 5, -9});
  target->SetPosition({0, 0, 0});
  // A turn of 90 degrees about the vertical points the runner's forward along +x, so the 9 units
  // behind it now lie along -x.
  target->SetEulerAngles({0, 90, 0});  // now running along +x
  Tick();
  ExpectNear(eye(), {-9, 5, 0});
  target->SetEulerAngles({-65, 90, 30});  // swinging: pitched back and rolled
  Tick();
  ExpectNear(eye(), {-9, 5, 0});
  // The look-at keeps the horizon level: the camera's right has no height.
  EXPECT_NEAR(brain->transform().right().y, 0, 1e-4f);
}

TEST_F(CamerasTest, WorldAndTargetFramesMeasureTheOffsetAsNamed) {
  struct Case {
    FollowSpace space;
    Vec3 expected;
  };
  // For a pure turn about the vertical, Target and TargetHeading agree; they part once the target
  // pitches or rolls. World ignores the turn and leaves the offset as written.
  const Case cases[] = {{FollowSpace::World, {0, 0, -9}},
                        {FollowSpace::Target, {-9, 0, 0}},
                        {FollowSpace::TargetHeading, {-9, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.space));
    Scene local;
    Transform& runner = local.CreateObject("Runner").transform();
    runner.SetEulerAngles({0, 90, 0});
    VirtualCamera& shot = local.CreateObject("Shot").AddComponent<VirtualCamera>();
    shot.follow = &runner;
    shot.followSpace = c.space;
    shot.followOffset = {0, 0, -9};
    // Places the shot at once, with no tick and no brain.
    shot.SnapToTargets();
    ExpectNear(shot.transform().position(), c.expected);
  }
}

// After the damping time 1 percent of the way is left, so after a time t the rest is 0.01 to the
// power t / damping. Such factors multiply, and one step of 0.5 s leaves the same rest as a
// hundred steps of 0.005 s.
TEST_F(CamerasTest, DampingClosesNinetyNinePercentInItsTimeAtAnyFrameRate) {
  for (int steps : {1, 10, 100}) {
    SCOPED_TRACE(steps);
    Scene local;
    Transform& runner = local.CreateObject("Runner").transform();
    VirtualCamera& shot = local.CreateObject("Shot").AddComponent<VirtualCamera>();
    shot.follow = &runner;
    shot.followSpace = FollowSpace::World;
    shot.followOffset = Vec3(0);
    shot.positionDamping = {0.5f, 0, 2};
    // Puts the shot on the runner first, so that the way to go is exactly 100 on every axis.
    shot.SnapToTargets();
    runner.SetPosition({100, 100, 100});
    // UpdatePose runs once per frame: tick the scene between calls.
    for (int i = 0; i < steps; ++i) {
      // A tick of zero seconds starts a new frame without adding any time, so the damping sees
      // just the seconds passed to UpdatePose.
      local.Tick(0);
      shot.UpdatePose(0.5f / steps);
    }
    const Vec3 p = shot.transform().position();
    EXPECT_NEAR(p.x, 99, 1e-2f);                                  // 0.5 s of 0.5 s damping
    EXPECT_NEAR(p.y, 100, 1e-4f);                                 // rigid
    // 0.01 to the power 0.25 is about 0.316, so z has come to about 68.4.
    EXPECT_NEAR(p.z, 100 * (1 - std::pow(0.01f, 0.25f)), 1e-2f);  // a quarter of 2 s
  }
}

TEST_F(CamerasTest, ShotMovesOncePerFrameWhateverCallsIt) {
  VirtualCamera& shot = AddShot("Runner", 10);
  shot.positionDamping = Vec3(1);
  Tick();
  target->SetPosition({0, 0, 50});
  // With 1 s of damping the shot is now only a small part of the way. If the extra call below
  // counted, its full second would close 99 percent of the rest and be plainly visible.
  Tick();
  const Vec3 after = shot.transform().position();
  shot.UpdatePose(1);  // same frame: ignored
  ExpectNear(shot.transform().position(), after);
}

TEST_F(CamerasTest, SwitchedOnShotJumpsToItsTargetsInsteadOfDriftingThere) {
  VirtualCamera& shot = AddShot("Runner", 10);
  shot.positionDamping = Vec3(3);
  shot.rotationDamping = 3;
  Tick();
  shot.SetOn(false);
  target->SetPosition({0, 0, 500});  // a new stage, far away
  Tick();
  shot.SetOn(true);
  // A damping of 3 s would cover only about 2.5 percent of the way in this one frame. The full
  // distance shows that a shot coming on starts from its targets, in position and in rotation.
  Tick();
  ExpectNear(shot.transform().position(), {0, 5, 491});
  ExpectNear(shot.transform().forward(), glm::normalize(Vec3(0, -5, 9)));
}

TEST_F(CamerasTest, ShotWhoseTargetsAreGoneHoldsItsLastPose) {
  VirtualCamera& shot = AddShot("Runner", 10);
  target->SetPosition({3, 0, 20});
  Tick();
  const Vec3 position = eye();
  const Quat rotation = brain->transform().rotation();

  // The shot still refers to the destroyed transform. It must notice that both targets are gone,
  // keep its pose and stay live.
  scene.Destroy(target->gameObject());
  Tick(5);
  ExpectNear(eye(), position);
  EXPECT_LT(AngleBetween(brain->transform().rotation(), rotation), 1e-3f);
  EXPECT_EQ(brain->liveShot(), &shot);
}

TEST_F(CamerasTest, DetachedShotHoldsWhileTheTargetMovesOn) {
  VirtualCamera& shot = AddShot("Runner", 10);
  Tick();
  const Vec3 position = eye();
  // Clearing the targets is not the same as switching off: the shot stays on and live, with
  // nothing left to move towards.
  shot.follow = nullptr;
  shot.lookAt = nullptr;
  target->SetPosition({0, -50, 30});  // falling out of the picture
  Tick(10);
  ExpectNear(eye(), position);
}

TEST_F(CamerasTest, TargetAtANonFinitePositionIsIgnoredForTheFrame) {
  AddShot("Runner", 10);
  target->SetPosition({1, 0, 1});
  Tick();
  const Vec3 position = eye();
  target->SetPosition(Vec3(std::numeric_limits<float>::quiet_NaN()));
  Tick();
  EXPECT_TRUE(IsFinite(eye()));
  ExpectNear(eye(), position);
  // The look-at direction would be not a number as well, so the rotation is checked along with the
  // position.
  EXPECT_TRUE(std::isfinite(brain->transform().rotation().w));
}

// ------------------------------------------------------------ data

TEST(CamerasData, TemplateSetsEveryShotAndBrainValue) {
  Scene scene;
  scene.log().SetEchoToStderr(false);
  LogCapture log(scene.log());
  TypeRegistry& types = scene.Module<TypeRegistry>();
  // Both registrations have to come before Instantiate, which looks up the component types named
  // in the templates.
  RegisterRenderTypes(types);
  RegisterCamerasTypes(types);
  const test_support::ScratchDir root{"cameras"};
  // An ofstream does not create folders, so Configs must exist before Look.json is written.
  std::filesystem::create_directories(root / "Configs");
  // The stream is a temporary that ends with the statement, so the file is flushed and closed
  // before the resources read it.
  std::ofstream(root / "Rig.json") << R"({
    "name": "Rig",
    "components": [{"type": "CameraBrain", "defaultBlendStyle": "Linear",
                    "defaultBlendTime": 0.4, "ignoreTimeScale": true},
                   {"type": "CameraLook", "settings": "Configs/Look"}],
    "children": [
      {"name": "Target"},
      {"name": "Shot", "components": [{"type": "VirtualCamera", "enabled": false,
        "priority": 25, "follow": "Target", "lookAt": "Target", "followSpace": "World",
        "followOffset": [1, 2, 3], "positionDamping": [0.1, 0.2, 0.3], "headingDamping": 0.5,
        "lookAtOffset": [0, 1, 0], "rotationDamping": 0.6, "fieldOfView": 45,
        "nearClipPlane": 0.2, "farClipPlane": 300, "blendInTime": 1.5,
        "blendOutTime": 0.25}]}]})";
  // Reached through the "settings" path of CameraLook. Its values end up in the scene's
  // RenderSettings, where ff as the blue part reads as 1.
  std::ofstream(root / "Configs/Look.json") << R"({"skyTopColor": "#3080ff", "fog": false})";
  std::ofstream(root / "Bad.json")
      << R"({"name": "Bad", "components": [{"type": "VirtualCamera", "followSpace": "Sideways"}]})";
  Resources& resources = scene.Module<Resources>();
  resources.SetRoot(root.path());

  GameObject* rig = resources.Instantiate("Rig", nullptr);
  ASSERT_NE(rig, nullptr) << (log.lines().empty() ? "" : log.lines().back().text);
  const CameraBrain* brain = rig->GetComponent<CameraBrain>();
  EXPECT_EQ(brain->defaultBlendStyle, BlendStyle::Linear);
  EXPECT_FLOAT_EQ(brain->defaultBlendTime, 0.4f);
  EXPECT_TRUE(brain->ignoreTimeScale);
  EXPECT_FALSE(scene.Module<RenderSettings>().fog);
  EXPECT_NEAR(scene.Module<RenderSettings>().skyTopColor.b, 1, 1e-6f);
  const VirtualCamera* shot =
      rig->transform().Find("Shot")->gameObject().GetComponent<VirtualCamera>();
  EXPECT_FALSE(shot->isOn());
  EXPECT_EQ(shot->priority, 25);
  // The template gives only the name "Target". It has to be resolved to the object inside this
  // instance, a sibling of the shot.
  EXPECT_EQ(shot->follow.Get(), rig->transform().Find("Target"));
  EXPECT_EQ(shot->lookAt.Get(), rig->transform().Find("Target"));
  EXPECT_EQ(shot->followSpace, FollowSpace::World);
  EXPECT_EQ(shot->followOffset, Vec3(1, 2, 3));
  EXPECT_EQ(shot->positionDamping, Vec3(0.1f, 0.2f, 0.3f));
  EXPECT_FLOAT_EQ(shot->headingDamping, 0.5f);
  EXPECT_EQ(shot->lookAtOffset, Vec3(0, 1, 0));
  EXPECT_FLOAT_EQ(shot->rotationDamping, 0.6f);
  EXPECT_FLOAT_EQ(shot->fieldOfView, 45);
  EXPECT_FLOAT_EQ(shot->nearClipPlane, 0.2f);
  EXPECT_FLOAT_EQ(shot->farClipPlane, 300);
  EXPECT_FLOAT_EQ(shot->blendInTime, 1.5f);
  EXPECT_FLOAT_EQ(shot->blendOutTime, 0.25f);

  // An unknown value for followSpace makes the whole template fail instead of falling back to a
  // default, and the log gives the file and the place in it.
  EXPECT_EQ(resources.Instantiate("Bad", nullptr), nullptr);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines().back().text.find("Bad.json at /components/0/followSpace"),
            std::string::npos)
      << log.lines().back().text;
}

}  // namespace
}  // namespace engine
