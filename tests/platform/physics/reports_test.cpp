// Trigger and contact reports: when they come, to whom, in what order, and
// what happens when hooks change the world while they are delivered.
#include <functional>

#include "physics_fixture.h"

namespace engine::physics_test {
namespace {

using ReportsTest = PhysicsFixture;

/// Runs `action` with the collider it is told about, on trigger entry.
class OnEnter : public Component {
 public:
  std::function<void(Collider&)> action;

 protected:
  void OnTriggerEnter(Collider& other) override {
    // Calling an empty std::function throws, so a component whose action was not set does nothing
    // instead.
    if (action) action(other);
  }
};

// Kinematic, so neither gravity nor contacts move the ball, and the tests place it exactly through
// its transform. The scene owns the object; the reference is good until the object is destroyed.
GameObject& KinematicBall(Scene& scene, const std::string& name, Vec3 at) {
  GameObject& o = scene.CreateObject(name);
  o.transform().SetPosition(at);
  o.AddComponent<SphereCollider>().SetRadius(0.5f);
  o.AddComponent<Rigidbody>().SetKinematic(true);
  return o;
}

TEST_F(ReportsTest, RunnerCrossingAVolumeEntersAndLeavesOnceOnBothSides) {
  Box("floor", Vec3(0, -0.25f, 50), Vec3(6, 0.5f, 100));
  // The volume covers z 15.5 to 24.5 and stands on the floor, so the runner is inside it for many
  // steps but must be reported only on the way in and on the way out.
  GameObject& volume = Box("volume", Vec3(0, 2, 20), Vec3(6, 4, 9), true);
  auto& volumeLog = volume.AddComponent<Recorder>();
  GameObject& runner = Runner(Vec3(0, 0, 1));
  runner.AddComponent<ForwardDrive>();
  auto& runnerLog = runner.AddComponent<Recorder>();

  Steps(250);  // past the volume
  // Checked first, since without getting past z 24.5 no exit would be due and the log below would
  // mislead.
  ASSERT_GT(runner.transform().position().z, 30);
  EXPECT_EQ(volumeLog.events,
            (std::vector<std::string>{"TriggerEnter:runner", "TriggerExit:runner"}));
  EXPECT_EQ(runnerLog.Count("TriggerEnter:volume"), 1);
  EXPECT_EQ(runnerLog.Count("TriggerExit:volume"), 1);
  // A trigger never pushes: the runner kept its speed through it.
  EXPECT_GT(runner.GetComponent<Rigidbody>()->velocity().z, 8.5f);
}

// Each crossing is 50 moves of 0.2, so from x -5 to 5 and then back. The ball overlaps the volume
// between about -1.5 and 1.5, which takes many steps, yet each crossing gives one entry and one
// exit.
TEST_F(ReportsTest, KinematicBodyMovedByItsTransformEntersAndLeavesEachCrossing) {
  GameObject& volume = Box("volume", Vec3(0, 0, 0), Vec3(2, 2, 2), true);
  auto& log = volume.AddComponent<Recorder>();
  GameObject& ball = KinematicBall(scene, "ball", Vec3(-5, 0, 0));
  for (int crossing = 0; crossing < 2; ++crossing) {
    float dir = crossing == 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 50; ++i) {
      ball.transform().Translate(Vec3(dir * 0.2f, 0, 0));
      Steps(1);
    }
  }
  EXPECT_EQ(log.events, (std::vector<std::string>{"TriggerEnter:ball", "TriggerExit:ball",
                                                  "TriggerEnter:ball", "TriggerExit:ball"}));
}

// The swing: the runner turns kinematic, hangs on a pivot that is turned
// through its transform, sweeps through a volume, and lands dynamic again.
TEST_F(ReportsTest, RunnerSwungOnAPivotTriggersAndEndsItsFloorContact) {
  Box("floor", Vec3(0, -0.25f, 0), Vec3(6, 0.5f, 6));
  // A thin wall of trigger across the arc, which runs forward from z -4 to 6.
  GameObject& volume = Box("volume", Vec3(0, 2, 4.5f), Vec3(4, 10, 0.2f), true);
  auto& volumeLog = volume.AddComponent<Recorder>();
  GameObject& runner = Runner(Vec3(0, 0, 0));
  auto& runnerLog = runner.AddComponent<Recorder>();
  auto& body = *runner.GetComponent<Rigidbody>();
  Steps(10);
  // The capsule's bottom starts at 1.76 - 1.75 = 0.01 above the floor, so it needs a few steps to
  // settle. The contact must have begun here for its end during the swing to mean anything.
  ASSERT_EQ(runnerLog.Count("CollisionEnter:floor"), 1);

  GameObject& pivot = scene.CreateObject("pivot");
  pivot.transform().SetPosition(Vec3(0, 6, 4));
  body.SetKinematic(true);
  // Keeps the runner's place in the world, so it hangs from the pivot at the offset (0, -6, -4)
  // and does not jump when it is attached.
  runner.transform().SetParent(&pivot.transform(), true);
  // Drops the reports of the settling, so that the counts below belong to the swing alone.
  runnerLog.events.clear();
  for (int i = 1; i <= 60; ++i) {
    // The angle is worked out afresh from i, not added up, so rounding does not build up over the
    // 60 steps.
    pivot.transform().SetLocalEulerAngles(Vec3(-130.0f * i / 60, 0, 0));
    Steps(1);
  }
  EXPECT_EQ(runnerLog.Count("CollisionExit:floor"), 1);
  EXPECT_EQ(volumeLog.events,
            (std::vector<std::string>{"TriggerEnter:runner", "TriggerExit:runner"}));
  // The motion of the pivot is the body's velocity while it hangs there.
  EXPECT_GT(glm::length(body.velocity()), 5);

  runner.transform().SetParent(nullptr, true);
  body.SetKinematic(false);
  // Set after the switch to dynamic, so the runner leaves with this speed and not with what the
  // swing gave it. One step must move it by 12 * 0.02 = 0.24.
  body.SetVelocity(Vec3(0, 0, 12));
  Vec3 before = runner.transform().position();
  Steps(1);
  EXPECT_NEAR(runner.transform().position().z - before.z, 12 * 0.02f, 1e-3f);
}

TEST_F(ReportsTest, ColliderOnAChildReportsToItsObjectAndToTheBodysObject) {
  GameObject& volume = Box("volume", Vec3(0, 0, 0), Vec3(2, 2, 2), true);
  auto& volumeLog = volume.AddComponent<Recorder>();
  GameObject& parent = scene.CreateObject("parent");
  parent.transform().SetPosition(Vec3(0, 5, 0));
  // The body has no collider of its own; the sphere on the child belongs to it because it is the
  // body on an ancestor.
  parent.AddComponent<Rigidbody>();
  auto& parentLog = parent.AddComponent<Recorder>();
  GameObject& child = scene.CreateObject("hand", &parent.transform());
  child.AddComponent<SphereCollider>().SetRadius(0.25f);
  auto& childLog = child.AddComponent<Recorder>();
  EXPECT_EQ(child.GetComponent<Collider>()->attachedRigidbody(), parent.GetComponent<Rigidbody>());

  Steps(60);  // falls through the volume
  // The volume is told of the object that holds the collider, "hand", and not of the one that
  // holds the body.
  EXPECT_EQ(volumeLog.events, (std::vector<std::string>{"TriggerEnter:hand", "TriggerExit:hand"}));
  EXPECT_EQ(childLog.events,
            (std::vector<std::string>{"TriggerEnter:volume", "TriggerExit:volume"}));
  // The body's object hears the same reports in the same order as the collider's object.
  EXPECT_EQ(parentLog.events, childLog.events);
}

TEST_F(ReportsTest, DisabledOrInactiveCollidersReportNothing) {
  // A volume that switches itself off on entry, as the game's volumes do:
  // no exit ever comes, on either side.
  GameObject& once = Box("once", Vec3(0, 0, 0), Vec3(2, 2, 2), true);
  auto& onceLog = once.AddComponent<Recorder>();
  // The hook disables a collider whose pair is being reported at that moment. The entry has still
  // been recorded, but the pair is then dropped like that of a destroyed collider.
  once.AddComponent<OnEnter>().action = [&](Collider&) {
    once.GetComponent<Collider>()->SetEnabled(false);
  };
  GameObject& off = Box("off", Vec3(0, 0, 10), Vec3(2, 2, 2), true);
  off.GetComponent<Collider>()->SetEnabled(false);
  auto& offLog = off.AddComponent<Recorder>();
  GameObject& asleep = Box("asleep", Vec3(0, 0, 20), Vec3(2, 2, 2), true);
  auto& asleepLog = asleep.AddComponent<Recorder>();
  asleep.SetActive(false);

  GameObject& ball = KinematicBall(scene, "ball", Vec3(0, 0, -5));
  auto& ballLog = ball.AddComponent<Recorder>();
  // 150 moves of 0.2 take the ball from z -5 to 25, through the places of all three volumes.
  for (int i = 0; i < 150; ++i) {
    ball.transform().Translate(Vec3(0, 0, 0.2f));
    Steps(1);
  }
  EXPECT_EQ(onceLog.events, (std::vector<std::string>{"TriggerEnter:ball"}));
  EXPECT_EQ(ballLog.Count("TriggerExit:once"), 0);
  EXPECT_TRUE(offLog.events.empty());
  EXPECT_EQ(ballLog.Count("TriggerEnter:off"), 0);
  // The recorder on the inactive object could not hear anything anyway; the
  // ball's side proves the volume took no part.
  EXPECT_TRUE(asleepLog.events.empty());
  EXPECT_EQ(ballLog.Count("TriggerEnter:asleep"), 0);
  // The ball is beyond the last volume here, and the pair with "once" must not be left waiting for
  // an exit.
  EXPECT_EQ(world.triggerPairCount(), 0u);
}

// Disabling forgets the overlap without a word, so enabling starts a new one. A listener can
// therefore get two entries in a row and must not count on an exit between them.
TEST_F(ReportsTest, SwitchingAColliderBackOnWhileOverlappingEntersAgain) {
  GameObject& volume = Box("volume", Vec3(0, 0, 0), Vec3(4, 4, 4), true);
  auto& log = volume.AddComponent<Recorder>();
  KinematicBall(scene, "ball", Vec3(0, 0, 0));
  // The second step of each pair shows that an overlap that merely goes on is not reported again.
  Steps(2);
  volume.GetComponent<Collider>()->SetEnabled(false);
  Steps(2);
  volume.GetComponent<Collider>()->SetEnabled(true);
  Steps(2);
  EXPECT_EQ(log.events, (std::vector<std::string>{"TriggerEnter:ball", "TriggerEnter:ball"}));
}

TEST_F(ReportsTest, ShrinkingTheCapsuleEndsAnOverlapAtHeadHeight) {
  Box("floor", Vec3(0, -0.25f, 0), Vec3(10, 0.5f, 10));
  GameObject& head = Box("head", Vec3(0, 2.5f, 0), Vec3(4, 1, 4), true);
  auto& log = head.AddComponent<Recorder>();
  GameObject& runner = Runner(Vec3(0, 0, 0));
  Steps(5);
  ASSERT_EQ(log.events, (std::vector<std::string>{"TriggerEnter:runner"}));
  auto& capsule = *runner.GetComponent<CapsuleCollider>();
  // The standing capsule reaches up to about 3.5, into the volume that begins at y 2. With height
  // 1 around a centre at 0.5 it ends at y 1. Only the shape changes, not the body's position, and
  // a single step must notice.
  capsule.SetHeight(1);  // the slide
  capsule.SetCenter(Vec3(0, 0.5f, 0));
  Steps(1);
  EXPECT_EQ(log.events, (std::vector<std::string>{"TriggerEnter:runner", "TriggerExit:runner"}));
  capsule.SetHeight(3.5f);
  capsule.SetCenter(Vec3(0, 1.76f, 0));
  Steps(1);
  EXPECT_EQ(log.Count("TriggerEnter:runner"), 2);
}

TEST_F(ReportsTest, LeavingOneVolumeIsReportedBeforeEnteringTheNext) {
  Box("first", Vec3(0, 0, 0), Vec3(2, 2, 2), true);
  Box("second", Vec3(0, 0, 2), Vec3(2, 2, 2), true);
  GameObject& ball = KinematicBall(scene, "ball", Vec3(0, 0, -0.2f));
  // Small enough to lie in just one volume at a time: the two meet at z 1, and the ball stops at
  // -0.2 and at 2.2.
  ball.GetComponent<SphereCollider>()->SetRadius(0.1f);
  auto& log = ball.AddComponent<Recorder>();
  Steps(1);
  ball.transform().SetPosition(Vec3(0, 0, 2.2f));  // one jump from the first into the second
  Steps(1);
  // The exit and the second entry arise in the same step, so their order comes from the delivery
  // and not from time.
  EXPECT_EQ(log.events, (std::vector<std::string>{"TriggerEnter:first", "TriggerExit:first",
                                                  "TriggerEnter:second"}));
}

TEST_F(ReportsTest, HooksMayDisableAndDestroyWhileReportsAreDelivered) {
  // Three volumes entered in the same step. The first one's hook destroys
  // the ball's collider and a bystander; the reports still pending for the
  // ball are skipped, and nothing is touched after it goes.
  GameObject& a = Box("a", Vec3(0, 0, 0), Vec3(2, 2, 2), true);
  GameObject& b = Box("b", Vec3(0.5f, 0, 0), Vec3(2, 2, 2), true);
  GameObject& c = Box("c", Vec3(-0.5f, 0, 0), Vec3(2, 2, 2), true);
  GameObject& bystander = Box("bystander", Vec3(0, -5, 0), Vec3(1));
  auto& bLog = b.AddComponent<Recorder>();
  auto& cLog = c.AddComponent<Recorder>();
  // Starts far above the volumes, so no overlap exists until the hook is in place and the ball is
  // moved in.
  GameObject& ball = KinematicBall(scene, "ball", Vec3(0, 10, 0));
  int hookCalls = 0;
  a.AddComponent<OnEnter>().action = [&](Collider& other) {
    ++hookCalls;
    // Destroys just the collider, not the ball's object, which is why the ball can still be asked
    // for its collider at the end.
    scene.Destroy(other);
    scene.Destroy(bystander);
  };
  ball.transform().SetPosition(Vec3(0, 0, 0));
  Steps(3);
  EXPECT_EQ(hookCalls, 1);
  // This holds only if the report to "a" is delivered before those to "b" and "c", which were
  // created after it.
  EXPECT_TRUE(bLog.events.empty());
  EXPECT_TRUE(cLog.events.empty());
  EXPECT_EQ(ball.GetComponent<Collider>(), nullptr);
  EXPECT_EQ(scene.Find("bystander"), nullptr);
}

// The exception from one hook must not leave the step or cost the other volume its report; it
// becomes a single error in the log.
TEST_F(ReportsTest, AFailingHookIsLoggedAndTheOtherReportsStillCome) {
  GameObject& a = Box("a", Vec3(0, 0, 0), Vec3(2, 2, 2), true);
  GameObject& b = Box("b", Vec3(0.5f, 0, 0), Vec3(2, 2, 2), true);
  a.AddComponent<OnEnter>().action = [](Collider&) { throw std::runtime_error("boom"); };
  auto& bLog = b.AddComponent<Recorder>();
  KinematicBall(scene, "ball", Vec3(0, 0, 0));
  LogCapture capture(scene.log());
  Steps(1);
  EXPECT_EQ(capture.Errors("boom"), 1);
  EXPECT_EQ(bLog.events, (std::vector<std::string>{"TriggerEnter:ball"}));
}

TEST_F(ReportsTest, ContactEndsWhenABodyTurnsKinematicAndResumesWhenDynamic) {
  Box("floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  GameObject& ball = Ball("ball", Vec3(0, 0.5f, 0), 0.5f);
  auto& log = ball.AddComponent<Recorder>();
  Steps(3);
  ball.GetComponent<Rigidbody>()->SetKinematic(true);
  Steps(3);
  ball.GetComponent<Rigidbody>()->SetKinematic(false);
  Steps(2);
  // The first three steps give the entry and two stays. Turning kinematic gives one exit and then
  // two silent steps, and turning dynamic again gives a new entry and a stay.
  EXPECT_EQ(log.events, (std::vector<std::string>{"CollisionEnter:floor", "CollisionStay:floor",
                                                  "CollisionStay:floor", "CollisionExit:floor",
                                                  "CollisionEnter:floor", "CollisionStay:floor"}));
  // The scene has no triggers, so the recorder adds to both lists together and index 3 is the exit
  // in each. The size check also guards that index.
  ASSERT_EQ(log.collisions.size(), log.events.size());
  EXPECT_TRUE(log.collisions[3].contacts.empty());  // an exit has no points
}

TEST_F(ReportsTest, TwoRunsOfTheSameSceneAgreeExactly) {
  auto run = [](std::vector<std::string>& events, std::vector<Vec3>& path) {
    // Each run builds its own scene, so nothing can carry over from the first to the second.
    Scene s;
    s.log().SetEchoToStderr(false);
    for (int i = 0; i < 8; ++i) {
      GameObject& o = s.CreateObject("p" + std::to_string(i));
      // The floor tiles lie at three heights, with tops at 0, -0.3 and -0.6, then back up to 0, so
      // the runner meets drops and edges rather than one smooth floor.
      o.transform().SetPosition(Vec3(0, -0.25f - 0.3f * (i % 3), 2.5f + i * 5));
      o.AddComponent<BoxCollider>().SetSize(Vec3(6, 0.5f, 5));
      GameObject& v = s.CreateObject("v" + std::to_string(i));
      v.transform().SetPosition(Vec3(0, 2, 5.0f * i));
      auto& box = v.AddComponent<BoxCollider>();
      box.SetSize(Vec3(6, 4, 2));
      box.SetTrigger(true);
    }
    GameObject& r = s.CreateObject("runner");
    r.transform().SetPosition(Vec3(0.3f, 1, 1));
    auto& capsule = r.AddComponent<CapsuleCollider>();
    capsule.SetHeight(3.5f);
    capsule.SetCenter(Vec3(0, 1.76f, 0));
    auto& body = r.AddComponent<Rigidbody>();
    body.SetMass(60);
    // Rotation is not frozen here as it is for the fixture's runner, and the spin sets it turning,
    // so small differences between the runs would grow.
    body.SetAngularVelocity(Vec3(0, 0.3f, 0));
    r.AddComponent<ForwardDrive>();
    auto& log = r.AddComponent<Recorder>();
    for (int i = 0; i < 300; ++i) {
      s.Tick(0.02f);
      path.push_back(r.transform().position());
    }
    events = log.events;
  };
  std::vector<std::string> e1, e2;
  std::vector<Vec3> p1, p2;
  run(e1, p1);
  run(e2, p2);
  // Two runs in which nothing happened would agree as well; this makes sure there was something to
  // compare.
  EXPECT_GT(e1.size(), 20u);
  EXPECT_EQ(e1, e2);
  // Compared exactly, without a tolerance, at each of the 300 steps.
  EXPECT_EQ(p1, p2);
}

}  // namespace
}  // namespace engine::physics_test
