// The camera rig over a level: which shots are on and which one is filmed,
// through the game's own templates (Prefabs/Camera/...) and the real brain.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cameras/cameras_virtual_config_command.h"
#include "cameras/finish_camera_trigger_view.h"
#include "cameras/main_camera_view.h"
#include "cameras/virtual_cameras_view.h"
#include "character/character_view.h"
#include "core/e_global.h"
#include "core/model_dictionary.h"
#include "input/player_controller_view.h"
#include "platform/cameras/cameras.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "support/game_fixture.h"

namespace {

using game_test::TestGame;

/// Runs `action` in the Update of one chosen frame.
class InFrame : public engine::Component {
 public:
  // No frame has this number, so the component stays idle until a test picks one.
  int64_t frame = -1;
  std::function<void()> action;

 protected:
  void Update() override {
    // The test for equality makes the action run in a single frame. It runs in Update, before the
    // LateUpdate hook of the fixture records that frame.
    if (scene().time().frameCount() == frame && action) action();
  }
};

// Starts the game and finds the rig and the brain that the templates built. Tests then move the
// shots by Init or by game events, tick, and compare what is on with what is live. The runner is a
// plain object, so no character logic moves it.
struct ShotsTest : ::testing::Test {
  ShotsTest() {
    game.Start();
    // The camera templates load cleanly; what the rest of the stage logs is
    // not this test's business.
    EXPECT_EQ(game.log.Errors("Prefabs/Camera"), 0);
    EXPECT_EQ(game.log.Errors("VirtualCameras"), 0);
    // Later checks for zero errors then count only what the test itself causes.
    game.log.Clear();
    rig = game.scene.Find("VirtualCameras")->GetComponent<VirtualCamerasView>();
    brain = engine::Camera::main(game.scene)->GetComponent<engine::CameraBrain>();
    runner = &game.scene.CreateObject("Stand-in runner").transform();
    runner->SetPosition({0, 0, 5});
    // Watches the frame after the brain has filmed it.
    game.scene.AddFrameHook(engine::FramePhase::LateUpdate, [this] {
      // One entry is added per tick for as long as the fixture lives, so a test clears the list
      // before the stretch it wants to index.
      frames.push_back({rig->runnerCamera->isOn(), LiveName()});
    });
  }

  // A frame with no live shot reads as "none", so it can be compared like any other name.
  std::string LiveName() const {
    engine::VirtualCamera* live = brain->liveShot();
    return live ? live->gameObject().name() : "none";
  }
  std::set<std::string> ShotsOn() {
    std::set<std::string> on;
    // Asks the registry rather than the rig's own fields, so a shot switched on anywhere in the
    // scene would show up too. As a set, the result does not depend on the order of switching.
    for (engine::VirtualCamera* shot : game.scene.Module<engine::ShotRegistry>().shotsOn())
      on.insert(shot->gameObject().name());
    return on;
  }
  /// A stage's retargeting, as the stage load does it, then one frame.
  void Retarget() {
    // Init leaves the runner shot off; the tick after it brings that shot back with the start shot
    // live. Tests that begin here therefore start with both on.
    rig->Init(runner);
    game.Tick();
  }
  void Dispatch(EGlobal key) { game.dispatcher().Dispatch(key); }

  struct Frame {
    bool runnerOn;
    std::string live;
    bool operator==(const Frame&) const = default;
  };

  // Declared first so that it is built before the constructor body uses it. The pointers below it
  // refer to objects in its scene and own nothing.
  TestGame game;
  VirtualCamerasView* rig = nullptr;
  engine::CameraBrain* brain = nullptr;
  engine::Transform* runner = nullptr;
  std::vector<Frame> frames;
};

TEST_F(ShotsTest, RigFromTheTemplateHasSevenShotsAndTheSecondaryOnesStartOff) {
  for (engine::VirtualCamera* shot :
       {rig->runnerCamera.Get(), rig->jumpForwardCamera.Get(), rig->jumpLeftCamera.Get(),
        rig->jumpRightCamera.Get(), rig->slideCamera.Get(), rig->startCamera.Get(),
        rig->finishCamera.Get()}) {
    ASSERT_NE(shot, nullptr);
    // The runner shot is the base the others are measured against. The comparison is strict
    // because at equal priority the shot switched on later wins, which would make the picture
    // depend on the order of events.
    if (shot != rig->runnerCamera.Get()) {
      EXPECT_FALSE(shot->isOn()) << shot->gameObject().name();
      // Whatever the template tunes, a secondary shot beats the runner shot.
      EXPECT_GT(shot->priority, rig->runnerCamera->priority) << shot->gameObject().name();
    }
  }
  EXPECT_NE(engine::Camera::main(game.scene)->GetComponent<MainCameraView>(), nullptr);
}

TEST_F(ShotsTest, RunnerShotIsOffForExactlyTheFrameOfTheRetargetingThenTheStartShotIsLive) {
  game.Tick(3);
  InFrame& trigger = game.scene.CreateObject("Stage load").AddComponent<InFrame>();
  // The first of the five ticks below is count + 1 and the second is count + 2, so the retargeting
  // falls in frames[1] and frames[0] shows the state before it.
  trigger.frame = game.scene.time().frameCount() + 2;
  trigger.action = [this] { rig->Init(runner); };
  // Drops the entries of the fixture's start and of the three settling ticks, so index 0 is the
  // first tick below.
  frames.clear();
  game.Tick(5);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_TRUE(frames[0].runnerOn);
  // The runner shot is already off and the start shot is not yet live, so the brain has nothing to
  // film for this one frame.
  EXPECT_EQ(frames[1], (Frame{false, "none"}));  // the frame of the retargeting
  EXPECT_EQ(frames[2], (Frame{true, "Start"}));
  EXPECT_EQ(frames[3], (Frame{true, "Start"}));
  EXPECT_EQ(ShotsOn(), (std::set<std::string>{"Runner", "Start"}));
  EXPECT_EQ(rig->runnerCamera->follow.Get(), runner);
  EXPECT_EQ(rig->finishCamera->lookAt.Get(), runner);
}

TEST_F(ShotsTest, GameEventsSwitchTheShotsAsTheLevelGoesOn) {
  Retarget();
  struct Step {
    const char* moment;
    EGlobal key;
    std::set<std::string> on;
    const char* live;
  };
  // The steps run in order on one rig, each from the state the last one left. A jump adds its shot
  // to "Runner", and the landing must bring the set back to "Runner" alone before the next row.
  const Step steps[] = {
      {"first swipe up: the run starts", EGlobal::SecondaryCamerasDisable, {"Runner"}, "Runner"},
      {"nothing on to switch off", EGlobal::SecondaryCamerasDisable, {"Runner"}, "Runner"},
      {"a forward jump",
       EGlobal::JumpForwardCameraEnable,
       {"Runner", "JumpForward"},
       "JumpForward"},
      {"its landing", EGlobal::SecondaryCamerasDisable, {"Runner"}, "Runner"},
      {"a left jump", EGlobal::JumpLeftCameraEnable, {"Runner", "JumpLeft"}, "JumpLeft"},
      {"its landing", EGlobal::SecondaryCamerasDisable, {"Runner"}, "Runner"},
      {"a right jump", EGlobal::JumpRightCameraEnable, {"Runner", "JumpRight"}, "JumpRight"},
      {"its landing", EGlobal::SecondaryCamerasDisable, {"Runner"}, "Runner"},
      {"sliding in a tunnel", EGlobal::SlideCameraEnable, {"Runner", "Slide"}, "Slide"},
      {"out of the tunnel", EGlobal::SecondaryCamerasDisable, {"Runner"}, "Runner"},
      {"anyone asks for the start shot", EGlobal::StartCameraEnable, {"Runner", "Start"}, "Start"},
      {"until the next switch-off", EGlobal::SecondaryCamerasDisable, {"Runner"}, "Runner"},
      {"the finish approach", EGlobal::FinishCameraEnable, {"Runner", "Finish"}, "Finish"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.moment);
    Dispatch(step.key);
    game.Tick();
    EXPECT_EQ(ShotsOn(), step.on);
    EXPECT_EQ(LiveName(), step.live);
  }
  EXPECT_EQ(game.log.Errors(), 0);
}

TEST_F(ShotsTest, TwoJumpsInARowLeaveBothShotsOnAndOneSwitchOffEndsBoth) {
  Retarget();
  // Switches off the start shot that the retargeting brought, so that the sets below hold the
  // jumps and the runner shot only.
  Dispatch(EGlobal::SecondaryCamerasDisable);
  Dispatch(EGlobal::JumpForwardCameraEnable);
  game.Tick();
  Dispatch(EGlobal::JumpLeftCameraEnable);  // before the first jump ended
  game.Tick();
  // The second jump does not switch off the first one's shot. Both stay on until
  // SecondaryCamerasDisable, which ends every secondary shot at once.
  EXPECT_EQ(ShotsOn(), (std::set<std::string>{"Runner", "JumpForward", "JumpLeft"}));
  EXPECT_EQ(LiveName(), "JumpLeft");  // equal priorities: the later one
  Dispatch(EGlobal::SecondaryCamerasDisable);
  game.Tick();
  EXPECT_EQ(ShotsOn(), (std::set<std::string>{"Runner"}));
  EXPECT_EQ(LiveName(), "Runner");
}

TEST_F(ShotsTest, LoseDetachesEveryShotAndTheCameraHoldsUntilTheNextStage) {
  Retarget();
  Dispatch(EGlobal::SecondaryCamerasDisable);
  Dispatch(EGlobal::SlideCameraEnable);
  game.Tick(60);
  const std::set<std::string> before = ShotsOn();

  Dispatch(EGlobal::Lose);
  // The targets are checked straight after the dispatch, with no tick between, so the detaching
  // has to happen inside the event itself.
  for (engine::VirtualCamera* shot :
       {rig->runnerCamera.Get(), rig->jumpForwardCamera.Get(), rig->jumpLeftCamera.Get(),
        rig->jumpRightCamera.Get(), rig->slideCamera.Get(), rig->startCamera.Get(),
        rig->finishCamera.Get()}) {
    EXPECT_EQ(shot->follow.Get(), nullptr) << shot->gameObject().name();
    EXPECT_EQ(shot->lookAt.Get(), nullptr) << shot->gameObject().name();
  }
  EXPECT_EQ(ShotsOn(), before);  // the switches are untouched
  EXPECT_EQ(LiveName(), "Slide");
  game.Tick();
  // The position is taken one frame after the loss and must then stay exactly equal for 30 frames.
  // If any live shot still followed the runner, the fall of 40 units would drag the camera along.
  const engine::Vec3 held = brain->transform().position();
  runner->Translate({0, -40, 10});  // falling
  game.Tick(30);
  EXPECT_EQ(brain->transform().position(), held);

  engine::Transform& next = game.scene.CreateObject("Next runner").transform();
  // Init has to give every shot its target again after a loss. The slide shot was on until then;
  // one tick later it is off and the start shot is on.
  rig->Init(&next);
  EXPECT_EQ(rig->runnerCamera->follow.Get(), &next);
  EXPECT_EQ(rig->slideCamera->lookAt.Get(), &next);
  game.Tick();
  EXPECT_EQ(ShotsOn(), (std::set<std::string>{"Runner", "Start"}));
}

TEST_F(ShotsTest, TheFilmedPictureFollowsTheRunnerAndLooksAtIt) {
  Retarget();
  Dispatch(EGlobal::SecondaryCamerasDisable);
  for (int i = 0; i < 120; ++i) {
    // 120 steps of 0.15 carry the runner about 18 units, from z = 5 to about 23, so a camera that
    // stayed behind would fail the checks below.
    runner->Translate({0, 0, 0.15f});
    game.Tick();
  }
  engine::Camera* camera = engine::Camera::main(game.scene);
  const engine::Vec3 screen =
      camera->WorldToScreenPoint(runner->position() + engine::Vec3(0, 1.7f, 0), 540, 960);
  EXPECT_GT(screen.z, 0);  // in front of the camera
  EXPECT_GT(screen.x, 0);
  EXPECT_LT(screen.x, 540);
  EXPECT_GT(screen.y, 0);
  EXPECT_LT(screen.y, 960);
  EXPECT_LT(camera->transform().position().z, runner->position().z);  // behind the runner
  EXPECT_GT(camera->transform().position().y, runner->position().y);  // and above
}

TEST_F(ShotsTest, MainCameraViewPutsTheCameraAtTheStartNode) {
  engine::Transform& start = game.scene.CreateObject("Camera start").transform();
  start.SetPosition({3, 4, -5});
  start.SetEulerAngles({15, 30, 0});
  MainCameraView* view = engine::Camera::main(game.scene)->GetComponent<MainCameraView>();
  view->Init(&start);
  EXPECT_EQ(view->transform().position(), start.position());
  // Rotations are compared by the angle between them, with a small tolerance, since converting
  // from Euler angles need not give identical numbers.
  EXPECT_LT(engine::AngleBetween(view->transform().rotation(), start.rotation()), 1e-3f);
  view->Init(nullptr);  // nothing to go to: nothing moves
  EXPECT_EQ(view->transform().position(), start.position());

  // A stage after a finish opens through the camera's own lens, not the
  // finish shot's that the brain last gave it.
  engine::Camera* camera = engine::Camera::main(game.scene);
  const float own = camera->fieldOfView;
  // Stands in for the narrower lens that a finish shot leaves behind; Init must bring back the
  // value read before the change.
  camera->fieldOfView = own - 6;
  view->Init(&start);
  EXPECT_EQ(camera->fieldOfView, own);
}

TEST_F(ShotsTest, FinishVolumeSwitchesTheFinishShotOnEachEntryOfThePlayerOnly) {
  struct Count {
    int n = 0;
    void On() { ++n; }
  } finish;
  // Counts the event itself, so a second entry shows up even though the finish shot is already on
  // by then.
  game.dispatcher().AddListener(EGlobal::FinishCameraEnable, &finish, &Count::On);
  engine::GameObject& volume = game.scene.CreateObject("Finish camera volume");
  volume.AddComponent<engine::BoxCollider>().SetTrigger(true);
  volume.AddComponent<FinishCameraTriggerView>();
  engine::GameObject& crate = game.scene.CreateObject("Crate");
  engine::Collider& crateBody = crate.AddComponent<engine::BoxCollider>();
  engine::GameObject& player = game.scene.CreateObject("Player");
  engine::Collider& playerBody = player.AddComponent<engine::BoxCollider>();
  // This component is what sets the player apart from the crate; both carry the same kind of
  // collider.
  player.AddComponent<PlayerControllerView>();
  game.Tick();

  // The trigger messages are sent by hand, so the test does not depend on physics finding an
  // overlap.
  volume.SendTriggerEnter(crateBody);
  EXPECT_EQ(finish.n, 0);
  volume.SendTriggerEnter(playerBody);
  volume.SendTriggerExit(playerBody);
  volume.SendTriggerEnter(playerBody);
  // Enter, exit, enter makes two: each entry counts, the exit does not, and the crate before them
  // added nothing.
  EXPECT_EQ(finish.n, 2);
  EXPECT_TRUE(rig->finishCamera->isOn());
  // The listener is a local variable and the game outlives it, so it must be taken off before the
  // test returns.
  game.dispatcher().RemoveListener(EGlobal::FinishCameraEnable, &finish, &Count::On);
}

}  // namespace

namespace {

// A key of the test's own lets it run the command alone, without the rest of what a real game
// event sets off.
enum class CameraTestKey : int32_t { Configure = 1 };

// Adds a character with a camera start node to the rig, and binds the test key so that a dispatch
// runs the configuring command.
struct ConfigTest : ShotsTest {
  ConfigTest() {
    game.context().commandBinder().Bind(CameraTestKey::Configure).To<CamerasVirtualConfigCommand>();
    character = &game.scene.CreateObject("Character");
    character->AddComponent<engine::Rigidbody>();
    character->AddComponent<engine::CapsuleCollider>();
    view = &character->AddComponent<CharacterView>();
    engine::GameObject& start = game.scene.CreateObject("CameraStart", &character->transform());
    // The node is a child of the character, so this offset moves with it: once the character
    // stands at (10, 0, 50), the node is at (12, 4, 44).
    start.transform().SetLocalPosition({2, 4, -6});
    view->cameraStarPosition = &start.transform();
    character->transform().SetPosition({10, 0, 50});
  }
  engine::GameObject* character = nullptr;
  CharacterView* view = nullptr;
};

TEST_F(ConfigTest, OutsideAStageLoadItDoesNothing) {
  rig->Init(runner);
  game.Tick();
  // Neither payload is a model dictionary: one is empty, the other is just the name the view is
  // stored under. The command must leave both alone, without an error and with the rig still on
  // the earlier runner.
  for (const std::any& payload : {std::any(), std::any(std::string("PlayerCharacterView"))}) {
    game.dispatcher().Dispatch(CameraTestKey::Configure, payload);
  }
  EXPECT_EQ(rig->runnerCamera->follow.Get(), runner);
  EXPECT_EQ(game.log.Errors(), 0);
}

TEST_F(ConfigTest, PointsTheRigAtTheCharacterAndTheCameraAtItsStartNode) {
  auto dictionary = std::make_shared<ModelDictionary>();
  // The command finds the character by this name, so the string has to match the one it looks up.
  dictionary->AddView("PlayerCharacterView", *view);
  game.dispatcher().Dispatch(CameraTestKey::Configure, dictionary);
  engine::Camera* camera = engine::Camera::main(game.scene);
  // The camera is at the start node's world position before any tick, so the command moves it
  // directly rather than leaving that to the brain.
  EXPECT_EQ(camera->transform().position(), engine::Vec3(12, 4, 44));
  for (engine::VirtualCamera* shot : {rig->runnerCamera.Get(), rig->startCamera.Get()}) {
    EXPECT_EQ(shot->follow.Get(), &character->transform());
    EXPECT_EQ(shot->lookAt.Get(), &character->transform());
  }
  // The command goes through the same retargeting as Init: the runner shot is off until the next
  // frame, and then the start shot is live.
  EXPECT_FALSE(rig->runnerCamera->isOn());
  game.Tick();
  EXPECT_EQ(LiveName(), "Start");
}

}  // namespace
