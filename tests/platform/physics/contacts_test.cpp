// Solid contacts: resting, running along floors and over seams, tunnelling,
// friction, stacking and pushing.
#include <algorithm>
#include <cmath>

#include "physics_fixture.h"

namespace engine::physics_test {
namespace {

using ContactsTest = PhysicsFixture;

// These tests put a capsule runner, balls or boxes among static boxes, advance fixed steps, and
// check positions, velocities and collision events. A Recorder keeps an object's event names and
// Collision data in order, so enters, stays and exits can be counted, while ForwardDrive keeps a
// runner moving along +z at about 9 units/s. Several loops track extremes over the whole run,
// because a catch or hop lasting one step would not show at the end. Table-driven tests build a
// local Scene per case, with the fixed step set equal to the tick so that each tick runs one step.
TEST_F(ContactsTest, RestingRunnerStaysPutWithOneEnterThenStays) {
  Box("floor", Vec3(0, -0.25f, 0), Vec3(20, 0.5f, 20));
  GameObject& runner = Runner(Vec3(0, 0.0f, 0));
  auto& record = runner.AddComponent<Recorder>();

  Steps(250);  // 5 s
  Vec3 p = runner.transform().position();
  EXPECT_NEAR(p.x, 0, 1e-4f);
  EXPECT_NEAR(p.z, 0, 1e-4f);
  EXPECT_NEAR(p.y, 0.0f, 0.02f);  // the capsule's tip sits 0.01 above its origin
  EXPECT_LT(glm::length(runner.GetComponent<Rigidbody>()->velocity()), 1e-3f);
  EXPECT_EQ(record.Count("CollisionEnter:floor"), 1);
  EXPECT_EQ(record.Count("CollisionExit:floor"), 0);
  // 250 steps hold one enter, so at most 249 stays are possible; 248 allows one step of delay
  // before the first contact.
  EXPECT_GE(record.Count("CollisionStay:floor"), 248);
}

TEST_F(ContactsTest, ResponseImpulseOfARestingBodyCarriesItsWeight) {
  Box("floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  GameObject& ball = Ball("ball", Vec3(0, 0.5f, 0), 0.5f, 3);
  auto& record = ball.AddComponent<Recorder>();
  Steps(50);
  ASSERT_FALSE(record.collisions.empty());
  // The last collision is used because early ones can include the landing. By then the impulse
  // only cancels gravity: 3 * 9.81 * 0.02 = 0.589.
  const Collision& last = record.collisions.back();
  EXPECT_EQ(last.thisCollider, ball.GetComponent<Collider>());
  EXPECT_EQ(last.rigidbody, nullptr);  // the floor is static
  ASSERT_FALSE(last.contacts.empty());
  // Normals point from the floor towards the ball; the impulse per step is m g dt.
  EXPECT_GT(last.contacts[0].normal.y, 0.99f);
  EXPECT_NEAR(last.impulse.y, 3 * 9.81f * 0.02f, 0.05f);
  EXPECT_NEAR(last.contacts[0].point.y, 0, 0.02f);
}

TEST_F(ContactsTest, DrivenRunnerKeepsASteadySpeedAndItsContactUntilTheEdge) {
  Box("floor", Vec3(0, -0.25f, 50), Vec3(6, 0.5f, 100));  // runs to z = 100
  GameObject& runner = Runner(Vec3(0, 0, 1));
  runner.AddComponent<ForwardDrive>();
  auto& record = runner.AddComponent<Recorder>();
  auto& body = *runner.GetComponent<Rigidbody>();

  Steps(25);  // up to speed
  record.events.clear();
  float lowest = 1e9f, highest = -1e9f, minY = 1e9f, maxY = -1e9f;
  while (runner.transform().position().z < 99) {
    Steps(1);
    ASSERT_EQ(record.events.back(), "CollisionStay:floor")
        << "at z " << runner.transform().position().z;
    float speed = body.velocity().z;
    lowest = std::min(lowest, speed);
    highest = std::max(highest, speed);
    minY = std::min(minY, runner.transform().position().y);
    maxY = std::max(maxY, runner.transform().position().y);
    // Ends the test if the runner stalls and never reaches z = 99. At about 0.18 units per step
    // the trip takes roughly 550 steps, each normally adding one event.
    ASSERT_LT(record.events.size(), 2000u);
  }
  // Friction takes a little each step and the drive tops it up.
  EXPECT_GE(lowest, 8.5f);
  EXPECT_LE(highest, 10.0f);
  EXPECT_LT(maxY - minY, 0.01f);
  EXPECT_EQ(record.Count("CollisionEnter:floor"), 0);

  record.events.clear();
  Steps(40);
  EXPECT_EQ(record.Count("CollisionExit:floor"), 1);
  // The index of the exit equals the number of events before it. Six stays and then the exit give
  // 6 on both sides; a stay or enter after the exit would make the left side 7.
  EXPECT_EQ(record.Count("CollisionStay:floor") + record.Count("CollisionEnter:floor"),
            int(std::find(record.events.begin(), record.events.end(), "CollisionExit:floor") -
                record.events.begin()));
  EXPECT_LT(runner.transform().position().y, -1);  // it fell off
}

TEST_F(ContactsTest, AWallHearsTheRunnerRunIntoIt) {
  Box("floor", Vec3(0, -0.25f, 0), Vec3(6, 0.5f, 40));
  GameObject& wall = Box("wall", Vec3(0, 2, 10), Vec3(6, 4, 1));
  auto& wallLog = wall.AddComponent<Recorder>();
  GameObject& runner = Runner(Vec3(0, 0, 1));
  runner.AddComponent<ForwardDrive>();
  Steps(100);
  EXPECT_EQ(wallLog.Count("CollisionEnter:runner"), 1);
  ASSERT_FALSE(wallLog.collisions.empty());
  const Collision& hit = wallLog.collisions.front();
  EXPECT_EQ(hit.thisCollider, wall.GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, runner.GetComponent<Rigidbody>());
  ASSERT_FALSE(hit.contacts.empty());
  EXPECT_GT(hit.contacts[0].normal.z, 0.99f);  // from the runner towards the wall
  EXPECT_GT(hit.relativeVelocity.z, 5);        // the runner came at it
  // The wall's near face is at 9.5 and the capsule's radius is 0.5, so the runner stops near z =
  // 9; 0.02 is the overlap tolerated.
  EXPECT_LT(runner.transform().position().z, 10 - 0.5f - 0.5f + 0.02f);
}

TEST_F(ContactsTest, FrictionlessRunnerHoldsExactlyTheDriveSpeed) {
  Box("floor", Vec3(0, -0.25f, 50), Vec3(6, 0.5f, 100));
  GameObject& runner = Runner(Vec3(0, 0, 1));
  // Only the capsule's friction is cleared; the floor keeps its default. The tight speed check
  // below passes only if a zero on one side removes friction for the pair.
  runner.GetComponent<CapsuleCollider>()->SetFriction(0);
  runner.AddComponent<ForwardDrive>();
  Steps(100);
  EXPECT_NEAR(runner.GetComponent<Rigidbody>()->velocity().z, 9, 1e-3f);
  EXPECT_NEAR(runner.GetComponent<Rigidbody>()->velocity().y, 0, 1e-2f);
}

// A course is many platform boxes laid end to end; the seams between them
// (flush, with a hair of gap, or overlapping) must not catch the runner.
TEST_F(ContactsTest, RunnerCrossesSeamsBetweenPlatformsWithoutCatching) {
  struct Case {
    const char* name;
    float gap;     // between consecutive boxes (negative: overlap)
    float stepUp;  // height difference of every other box
  };
  for (Case c : {Case{"flush", 0, 0}, Case{"gap", 0.01f, 0}, Case{"overlap", -0.2f, 0},
                 Case{"rounding", 0, 0.002f}}) {
    SCOPED_TRACE(c.name);
    Scene local;
    local.log().SetEchoToStderr(false);
    local.time().SetFixedDeltaTime(0.02f);
    for (int i = 0; i < 12; ++i) {
      GameObject& o = local.CreateObject("platform" + std::to_string(i));
      // Box i covers 5 units starting at i * (5 + gap). With a gap of -0.2 the boxes span 0 to 5,
      // 4.8 to 9.8 and so on, and the course ends at 57.8, still beyond the z = 55 where the run
      // stops.
      o.transform().SetPosition(Vec3(0, -0.25f + (i % 2) * c.stepUp, 2.5f + i * (5 + c.gap)));
      o.AddComponent<BoxCollider>().SetSize(Vec3(6, 0.5f, 5));
    }
    GameObject& runner = local.CreateObject("runner");
    runner.transform().SetPosition(Vec3(0, 0, 1));
    auto& capsule = runner.AddComponent<CapsuleCollider>();
    capsule.SetHeight(3.5f);
    capsule.SetCenter(Vec3(0, 1.76f, 0));
    auto& body = runner.AddComponent<Rigidbody>();
    body.SetMass(60);
    body.SetFreezeRotation(true, false, true);
    runner.AddComponent<ForwardDrive>();
    for (int i = 0; i < 25; ++i) local.Tick(0.02f);
    float lowest = 1e9f, maxUp = 0, minY = 1e9f, maxY = -1e9f;
    while (runner.transform().position().z < 55) {
      local.Tick(0.02f);
      lowest = std::min(lowest, body.velocity().z);
      maxUp = std::max(maxUp, std::abs(body.velocity().y));
      minY = std::min(minY, runner.transform().position().y);
      maxY = std::max(maxY, runner.transform().position().y);
      ASSERT_LT(local.time().frameCount(), 1000);
    }
    EXPECT_GE(lowest, 8.5f);
    EXPECT_LT(maxUp, 0.3f);
    // Alternate boxes differ by stepUp, so that much height change is real and is added to the
    // allowance: 0.022 for the 0.002 case.
    EXPECT_LT(maxY - minY, 0.02f + c.stepUp);
  }
}

// Look-ahead contacts: however fast it goes, it stops on the surface.
TEST_F(ContactsTest, FastRunnerDoesNotTunnelThroughAThinFloorOrWall) {
  struct Case {
    Vec3 velocity;
    float step;
  };
  // In one 0.02 s step, 20, 80 and 400 units/s cover 0.4, 1.6 and 8 units, against a floor 0.5
  // thick. At 400 the runner's origin would go from 6 to -2 in a single step if nothing looked
  // ahead.
  for (Case c : {Case{{0, -20, 0}, 0.02f}, Case{{0, -80, 0}, 0.02f}, Case{{0, -400, 0}, 0.02f},
                 Case{{0, -20, 0}, 0.0002f}, Case{{3, -60, 2}, 0.02f}}) {
    SCOPED_TRACE(testing::Message() << "velocity " << c.velocity.y << " step " << c.step);
    Scene local;
    local.log().SetEchoToStderr(false);
    local.time().SetFixedDeltaTime(c.step);
    GameObject& floor = local.CreateObject("floor");
    floor.transform().SetPosition(Vec3(0, -0.25f, 0));
    floor.AddComponent<BoxCollider>().SetSize(Vec3(40, 0.5f, 40));
    GameObject& runner = local.CreateObject("runner");
    runner.transform().SetPosition(Vec3(0, 6, 0));
    auto& capsule = runner.AddComponent<CapsuleCollider>();
    capsule.SetHeight(3.5f);
    capsule.SetCenter(Vec3(0, 1.76f, 0));
    auto& body = runner.AddComponent<Rigidbody>();
    body.SetMass(60);
    body.SetFreezeRotation(true, false, true);
    body.SetVelocity(c.velocity);
    float fallTime = 0.6f;  // long enough to land at the slowest speed
    // About 30 ticks at 0.02 s and 3000 at 0.0002 s. The slowest case needs at most 0.3 s for its
    // 6 units, so it also has time to settle.
    for (int i = 0; i * c.step < fallTime; ++i) local.Tick(c.step);
    EXPECT_GT(runner.transform().position().y, -0.05f);
    EXPECT_LT(runner.transform().position().y, 0.05f);
  }

  // Sideways into a wall half a unit thick.
  Box("floor", Vec3(0, -0.25f, 0), Vec3(10, 0.5f, 60));
  Box("wall", Vec3(0, 2, 10), Vec3(10, 4, 0.5f));
  GameObject& runner = Runner(Vec3(0, 0, 0));
  // 60 units/s is 1.2 units per step, more than twice the wall's thickness. The near face is at
  // 9.75, so with a radius of 0.5 the runner must stop by about 9.3.
  runner.GetComponent<Rigidbody>()->SetVelocity(Vec3(0, 0, 60));
  Steps(20);
  EXPECT_LT(runner.transform().position().z, 10 - 0.25f - 0.5f + 0.05f);
}

TEST_F(ContactsTest, SlidingBoxSlowsAtTheFrictionRate) {
  GameObject& floor = Box("floor", Vec3(0, -0.5f, 0), Vec3(100, 1, 100));
  floor.GetComponent<Collider>()->SetFriction(0.5f);
  GameObject& crate = Box("crate", Vec3(0, 0.5f, 0), Vec3(1, 1, 1));
  crate.GetComponent<Collider>()->SetFriction(0.5f);
  auto& body = crate.AddComponent<Rigidbody>();
  body.SetMass(10);
  Steps(5);  // settle
  body.SetVelocity(Vec3(5, 0, 0));
  Steps(25);  // 0.5 s: v = 5 - mu g t
  // Mass cancels out: 0.5 * 9.81 * 0.5 = 2.45 is lost whatever the crate weighs, leaving about
  // 2.55.
  EXPECT_NEAR(body.velocity().x, 5 - 0.5f * 9.81f * 0.5f, 0.05f);
  // It slid flat, without tipping or hopping.
  EXPECT_LT(AngleBetween(crate.transform().rotation(), Identity()), 0.5f);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.01f);
}

TEST_F(ContactsTest, StackedBoxesAndALyingCapsuleSettleFlat) {
  Box("floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  std::vector<GameObject*> crates;
  for (int i = 0; i < 3; ++i) {
    // Each crate sits 0.05 further along x than the one below, so its weight is slightly off
    // centre but still well supported.
    GameObject& crate =
        Box("crate" + std::to_string(i), Vec3(0.05f * i, 0.5f + i * 1.0f, 0), Vec3(1));
    crate.AddComponent<Rigidbody>().SetMass(5);
    crates.push_back(&crate);
  }
  GameObject& log = scene.CreateObject("log");
  log.transform().SetPosition(Vec3(5, 0.5f, 0));
  auto& capsule = log.AddComponent<CapsuleCollider>();
  capsule.SetDirection(0);
  capsule.SetHeight(4);
  log.AddComponent<Rigidbody>();

  Steps(300);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(crates[i]->transform().position().y, 0.5f + i, 0.03f);
    EXPECT_LT(AngleBetween(crates[i]->transform().rotation(), Identity()), 1.0f);
    EXPECT_LT(glm::length(crates[i]->GetComponent<Rigidbody>()->velocity()), 0.02f);
  }
  EXPECT_NEAR(log.transform().position().y, 0.5f, 0.02f);
  EXPECT_LT(AngleBetween(log.transform().rotation(), Identity()), 1.0f);
}

TEST_F(ContactsTest, NothingBouncesByDefaultButBouncinessDoes) {
  Box("floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  GameObject& dull = Ball("dull", Vec3(-3, 5, 0), 0.5f);
  GameObject& lively = Ball("lively", Vec3(3, 5, 0), 0.5f);
  // The floor's bounciness is left alone, so the 0.8 rebound also shows that the pair takes the
  // livelier value; an average with a dull floor would give about half.
  lively.GetComponent<Collider>()->SetBounciness(0.8f);
  float dullUp = 0, livelyUp = 0;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    dullUp = std::max(dullUp, dull.GetComponent<Rigidbody>()->velocity().y);
    livelyUp = std::max(livelyUp, lively.GetComponent<Rigidbody>()->velocity().y);
  }
  EXPECT_LT(dullUp, 0.1f);
  // Landing at about 9.4 units/s, it leaves at about 0.8 of that.
  EXPECT_NEAR(livelyUp, 0.8f * std::sqrt(2 * 9.81f * 4.5f), 0.6f);
}

TEST_F(ContactsTest, KinematicBodyMovedByItsTransformPushesAndIsNotPushed) {
  Box("floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
  GameObject& ball = Ball("ball", Vec3(0, 0.5f, 0), 0.5f);
  GameObject& pusher = Box("pusher", Vec3(-2, 1, 0), Vec3(1, 2, 2));
  pusher.AddComponent<Rigidbody>().SetKinematic(true);
  Steps(5);
  for (int i = 0; i < 50; ++i) {
    // The move comes before the step, which turns 0.06 / 0.02 into a velocity of 3. Fifty moves
    // add 3 units, from x = -2 to 1, putting the front face at 1.5.
    pusher.transform().Translate(Vec3(0.06f, 0, 0));  // 3 units/s
    Steps(1);
  }
  EXPECT_NEAR(pusher.transform().position().x, 1, 1e-4f);
  EXPECT_NEAR(pusher.transform().position().y, 1, 1e-6f);  // no gravity, no push back
  EXPECT_NEAR(pusher.GetComponent<Rigidbody>()->velocity().x, 3, 1e-3f);
  EXPECT_GT(ball.transform().position().x, 1.45f);  // ahead of the pusher's face
}

TEST_F(ContactsTest, KinematicAndStaticNeverMakeSolidContact) {
  Box("floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  // The floor fills y from -1 to 0 and this box from -0.5 to 0.5, so they overlap by half a unit
  // and still must not form a contact pair.
  GameObject& k = Box("k", Vec3(0, 0, 0), Vec3(1));
  k.AddComponent<Rigidbody>().SetKinematic(true);
  auto& record = k.AddComponent<Recorder>();
  Steps(10);
  EXPECT_TRUE(record.events.empty());
  EXPECT_NEAR(k.transform().position().y, 0, 1e-6f);
  EXPECT_EQ(world.contactPairCount(), 0u);
}

TEST_F(ContactsTest, StaysStableAtAHundredthOfTheStep) {
  // Slowed time: the game shrinks the step to 0.0002 s.
  Box("floor", Vec3(0, -0.25f, 0), Vec3(20, 0.5f, 20));
  GameObject& runner = Runner(Vec3(0, 0, 0));
  auto& body = *runner.GetComponent<Rigidbody>();
  Steps(50);
  // The runner has already settled at the normal step. Changing the step here also changes what
  // Steps(1) advances, so the 2000 steps below cover 0.4 s.
  scene.time().SetFixedDeltaTime(0.0002f);
  body.SetVelocity(Vec3(0, 0, 9));
  float minY = 1e9f, maxY = -1e9f;
  for (int i = 0; i < 2000; ++i) {
    Steps(1);
    minY = std::min(minY, runner.transform().position().y);
    maxY = std::max(maxY, runner.transform().position().y);
  }
  EXPECT_LT(maxY - minY, 0.005f);
  // Friction alone slows it, at mu g: no blow-up, no stick.
  EXPECT_NEAR(body.velocity().z, 9 - 0.6f * 9.81f * 0.4f, 0.05f);
  // Friction of 0.6 takes 2.35 off the speed, leaving 6.65, and 0.47 off the 3.6 units it would
  // have covered, leaving 3.13.
  EXPECT_NEAR(runner.transform().position().z, 0.4f * 9 - 0.5f * 0.6f * 9.81f * 0.16f, 0.05f);
}

}  // namespace
}  // namespace engine::physics_test
