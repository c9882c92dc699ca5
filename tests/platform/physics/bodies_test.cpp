// Rigid-body motion against closed-form answers, force modes, frozen axes,
// kinematic bodies, and refused settings.
#include <cmath>

#include "physics_fixture.h"

namespace engine::physics_test {
namespace {

using BodiesTest = PhysicsFixture;

// The motion tests build a small scene, give a body a velocity, force or pose, advance whole
// physics steps and compare the result with a value worked out by hand. Most tests use the
// fixture's scene and Steps(n), where one step is 0.02 s; the others build a local Scene to get a
// fresh world or their own settings. Settings and forces go in before the step that uses them, and
// the state is read after it. Refused settings are seen through a LogCapture, which has to exist
// before the calls that log.
TEST_F(BodiesTest, FreeFallFollowsGravity) {
  GameObject& ball = Ball("ball", Vec3(0, 100, 0), 0.5f);
  auto& body = *ball.GetComponent<Rigidbody>();
  body.SetVelocity(Vec3(2, 5, 0));
  Steps(50);  // 1 s
  // The velocity after 1 s is 5 - 9.81 = -4.81. Constant acceleration adds up the same whatever
  // the sub-step, so its tolerance can be tight, while the height below is allowed about 0.0255.
  const float t = 1, g = 9.81f;
  EXPECT_NEAR(body.velocity().y, 5 - g * t, 1e-3f);
  EXPECT_NEAR(body.velocity().x, 2, 1e-5f);
  // Sub-stepped integration lags the parabola by at most g t h / 2 (h = 0.005 s).
  EXPECT_NEAR(ball.transform().position().y, 100 + 5 * t - 0.5f * g * t * t,
              g * t * 0.005f / 2 + 1e-3f);
  EXPECT_NEAR(ball.transform().position().x, 2 * t, 1e-4f);
}

TEST_F(BodiesTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float mass;
    float expected;  // velocity change from a push of 10 during one 0.02 s step
  };
  // With a mass of 4 and a push of 10, VelocityChange ignores mass and time and gives 10, Impulse
  // gives 10 / 4 = 2.5, Acceleration 10 * 0.02 = 0.2, and Force 10 / 4 * 0.02 = 0.05.
  for (Case c : {Case{ForceMode::VelocityChange, 4, 10}, Case{ForceMode::Impulse, 4, 2.5f},
                 Case{ForceMode::Acceleration, 4, 0.2f}, Case{ForceMode::Force, 4, 0.05f}}) {
    SCOPED_TRACE(int(c.mode));
    Scene s;
    GameObject& o = s.CreateObject("o");
    auto& body = o.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetMass(c.mass);
    body.AddForce(Vec3(10, 0, 0), c.mode);
    s.Module<PhysicsWorld>().Step(0.02f);
    EXPECT_NEAR(body.velocity().x, c.expected, 1e-5f);
    s.Module<PhysicsWorld>().Step(0.02f);  // used up by the step it was added for
    EXPECT_NEAR(body.velocity().x, c.expected, 1e-5f);
  }
}

TEST_F(BodiesTest, RelativeForceFollowsTheBodysForwardAxis) {
  GameObject& o = scene.CreateObject("o");
  o.transform().SetEulerAngles(Vec3(0, 90, 0));  // forward is now +x
  auto& body = o.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.AddRelativeForce(Vec3(0, 0, 1), ForceMode::VelocityChange);
  Steps(1);
  EXPECT_NEAR(body.velocity().x, 1, 1e-5f);
  EXPECT_NEAR(body.velocity().z, 0, 1e-5f);
}

TEST_F(BodiesTest, PointVelocityOfASpinningBody) {
  GameObject& o = scene.CreateObject("o");
  o.transform().SetPosition(Vec3(1, 2, 3));
  o.AddComponent<SphereCollider>();
  auto& body = o.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetAngularDrag(0);
  body.SetVelocity(Vec3(0, 0, 4));
  body.SetAngularVelocity(Vec3(0, 2, 0));  // 2 rad/s about up
  Steps(1);
  // v + w x r: a point 1 ahead of the centre moves 2 units/s to the right
  // (about +y, forward turns right).
  Vec3 ahead = body.worldCenterOfMass() + o.transform().forward();
  // Uses the forward axis after the step, since the spin has already turned the body by 2 * 0.02 =
  // 0.04 rad. The result is close to (2, 0, 4).
  Vec3 expected = Vec3(0, 0, 4) + glm::cross(Vec3(0, 2, 0), o.transform().forward());
  EXPECT_NEAR(glm::length(body.GetPointVelocity(ahead) - expected), 0, 1e-4f);
  EXPECT_NEAR(glm::length(body.GetRelativePointVelocity(Vec3(0, 0, 1)) - expected), 0, 1e-4f);
  // One more second turns it by 2 rad.
  Quat start = o.transform().rotation();
  Steps(50);
  EXPECT_NEAR(AngleBetween(start, o.transform().rotation()), 2 * 1.0f * kRadToDeg, 0.5f);
}

TEST_F(BodiesTest, TorqueSpinsASphereByItsMomentOfInertia) {
  GameObject& o = scene.CreateObject("o");
  o.AddComponent<SphereCollider>().SetRadius(0.5f);
  auto& body = o.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetAngularDrag(0);
  body.SetMass(8);
  const float inertia = 0.4f * 8 * 0.25f;  // 2/5 m r^2
  for (int i = 0; i < 10; ++i) {
    // The torque is used up by one step, so it is added again before each. With an inertia of 0.8
    // the spin grows by 3 / 0.8 = 3.75 rad/s^2, reaching 0.75 rad/s after 0.2 s.
    body.AddTorque(Vec3(0, 3, 0));
    Steps(1);
  }
  EXPECT_NEAR(body.angularVelocity().y, 3 / inertia * 0.2f, 1e-3f);
}

TEST_F(BodiesTest, DragDecaysVelocityExponentially) {
  GameObject& o = scene.CreateObject("o");
  auto& body = o.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetDrag(2);
  body.SetVelocity(Vec3(10, 0, 0));
  Steps(50);
  EXPECT_NEAR(body.velocity().x, 10 * std::exp(-2.0f), 0.05f);
}

TEST_F(BodiesTest, FrozenAxesHoldAgainstTorquesAndOffCentreHits) {
  GameObject& o = scene.CreateObject("o");
  o.AddComponent<BoxCollider>();
  auto& body = o.AddComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetFreezeRotation(true, false, true);
  body.SetFreezePosition(false, true, false);
  // The push is equal on all three axes, so the freeze flags must account for x and z staying at 0
  // while y reaches 5. The looser bound on y leaves room for angular drag, which keeps its default
  // here.
  body.AddTorque(Vec3(5, 5, 5), ForceMode::VelocityChange);
  body.AddForce(Vec3(0, 7, 0), ForceMode::VelocityChange);
  Steps(10);
  EXPECT_NEAR(body.angularVelocity().x, 0, 1e-6f);
  EXPECT_NEAR(body.angularVelocity().z, 0, 1e-6f);
  EXPECT_NEAR(body.angularVelocity().y, 5, 0.1f);
  EXPECT_NEAR(o.transform().position().y, 0, 1e-6f);

  // The runner's capsule sliding off a floor's edge never tips over.
  Box("floor", Vec3(0, -0.25f, 20), Vec3(4, 0.5f, 4));
  // The floor ends at x = 2, so the capsule is held up off its centre, which would topple a body
  // free to turn about x or z.
  GameObject& runner = Runner(Vec3(2.1f, 0, 20));  // its foot just past the edge
  Steps(30);
  Vec3 up = runner.transform().up();
  EXPECT_GT(up.y, 0.9999f);
}

TEST_F(BodiesTest, KinematicBodyIgnoresGravityAndForcesButReportsItsMotion) {
  GameObject& o = scene.CreateObject("o");
  o.AddComponent<SphereCollider>();
  auto& body = o.AddComponent<Rigidbody>();
  body.SetKinematic(true);
  body.AddForce(Vec3(100, 0, 0), ForceMode::VelocityChange);
  Steps(5);
  EXPECT_EQ(o.transform().position(), Vec3(0));
  EXPECT_EQ(body.velocity(), Vec3(0));
  // A kinematic body gets its velocities from how far its transform moved since the last step: 0.1
  // / 0.02 = 5 units/s, and 1.1459156 degrees is 0.02 rad, giving 1 rad/s.
  for (int i = 0; i < 3; ++i) {
    o.transform().Translate(Vec3(0, 0, 0.1f));
    o.transform().SetRotation(o.transform().rotation() *
                              AngleAxis(1.1459156f, Vec3(0, 1, 0)));  // 1 rad/s
    Steps(1);
  }
  EXPECT_NEAR(body.velocity().z, 5, 1e-3f);
  EXPECT_NEAR(body.angularVelocity().y, 1, 1e-3f);

  // Back to dynamic: it falls from where the transform left it, keeping that velocity.
  body.SetKinematic(false);
  Steps(1);
  // Three moves left it at z = 0.3; one dynamic step at the kept 5 units/s adds 0.1, so it should
  // be near 0.4.
  EXPECT_NEAR(o.transform().position().z, 0.3f + 5 * 0.02f, 1e-3f);
  EXPECT_LT(body.velocity().y, 0);
}

TEST_F(BodiesTest, ATeleportThroughTheTransformIsKept) {
  GameObject& ball = Ball("ball", Vec3(0, 0, 0), 0.5f);
  auto& body = *ball.GetComponent<Rigidbody>();
  body.SetUseGravity(false);
  body.SetVelocity(Vec3(1, 0, 0));
  Steps(1);
  ball.transform().SetPosition(Vec3(50, 0, 0));
  Steps(1);
  // The step starts from the new place and adds 1 * 0.02. Velocity stays 1: deriving it from the
  // jump, as for a kinematic body, would give about 2500.
  EXPECT_NEAR(ball.transform().position().x, 50.02f, 1e-4f);
  EXPECT_NEAR(body.velocity().x, 1, 1e-6f);
}

// A rope coupled to a body tells code moving it (a tween) from its own and
// the world's writes by movedByTransform().
TEST_F(BodiesTest, OnlyCodeMovingTheBodyItselfCountsAsMovedByTransform) {
  struct Case {
    const char* what;
    void (*act)(Transform& parent, Rigidbody& body);
    bool moved;
  };
  const Case cases[] = {
      {"nothing but the world's own step", [](Transform&, Rigidbody&) {}, false},
      {"its transform set by code",
       [](Transform&, Rigidbody& b) { b.transform().SetPosition(Vec3(3, 0, 0)); }, true},
      {"MovePosition", [](Transform&, Rigidbody& b) { b.MovePosition(Vec3(0, 2, 0)); }, true},
      {"turned by code", [](Transform&, Rigidbody& b) { b.MoveRotation(Euler(0, 30, 0)); }, true},
      {"its parent moved", [](Transform& p, Rigidbody&) { p.SetPosition(Vec3(5, 0, 0)); }, false},
      {"placed as a simulation's own",
       [](Transform&, Rigidbody& b) { b.SetSimulatedPosition(Vec3(0, 4, 0)); }, false},
  };
  for (const Case& c : cases) {
    for (bool kinematic : {false, true}) {
      Scene local;
      local.log().SetEchoToStderr(false);
      GameObject& parent = local.CreateObject("parent");
      GameObject& o = local.CreateObject("body", &parent.transform());
      o.AddComponent<SphereCollider>();
      auto& body = o.AddComponent<Rigidbody>();
      body.SetKinematic(kinematic);
      body.SetVelocity(Vec3(0, 0, 1));
      local.Tick(0.02f);
      EXPECT_FALSE(body.movedByTransform()) << c.what << ": a body's first step";
      local.Tick(0.02f);
      c.act(parent.transform(), body);
      // Read before the tick, because the step may move the body on from here;
      // steppedFromPosition() has to report the start of the step, not its end.
      const Vec3 placed = o.transform().position();
      local.Tick(0.02f);
      EXPECT_EQ(body.movedByTransform(), c.moved) << c.what << (kinematic ? " (kinematic)" : "");
      if (c.moved) {
        EXPECT_EQ(body.steppedFromPosition(), placed) << c.what;
      }
      local.Tick(0.02f);
      EXPECT_FALSE(body.movedByTransform()) << c.what << ": only for the step that saw it";
    }
  }
}

TEST_F(BodiesTest, RefusedSettingsKeepTheOldValueAndSaySo) {
  GameObject& o = scene.CreateObject("thing");
  auto& body = o.AddComponent<Rigidbody>();
  auto& box = o.AddComponent<BoxCollider>();
  auto& capsule = o.AddComponent<CapsuleCollider>();
  LogCapture log(scene.log());
  body.SetMass(0);
  // NaN compares false with everything, so a plain mass <= 0 check would let it through.
  body.SetMass(std::nanf(""));
  body.SetDrag(-1);
  body.SetVelocity(Vec3(INFINITY, 0, 0));
  body.AddForce(Vec3(std::nanf(""), 0, 0));
  box.SetSize(Vec3(1, -2, 1));
  box.SetLayer(32);
  box.SetBounciness(1.5f);
  capsule.SetDirection(3);
  capsule.SetHeight(-1);
  // Ten refused calls give ten errors that name the object: mass twice, then drag, velocity,
  // force, size, layer, bounciness, direction and height.
  EXPECT_EQ(log.Errors("'thing'"), 10);
  EXPECT_EQ(log.Errors("mass"), 2);
  EXPECT_EQ(body.mass(), 1);
  EXPECT_EQ(body.drag(), 0);
  EXPECT_EQ(body.velocity(), Vec3(0));
  EXPECT_EQ(box.size(), Vec3(1));
  EXPECT_EQ(box.layer(), 0);
  EXPECT_EQ(capsule.direction(), 1);
  EXPECT_EQ(capsule.height(), 2);
  Steps(1);
  EXPECT_TRUE(IsFinite(o.transform().position()));
}

TEST_F(BodiesTest, BadWorldSettingsFallBackToDefaults) {
  Scene s;
  LogCapture log(s.log());
  PhysicsSettings settings;
  settings.substeps = 0;
  settings.contactHertz = -5;
  settings.gravity = Vec3(0, std::nanf(""), 0);
  // The settings have been checked by the time this returns, so the capture above must already be
  // listening. The three bad fields give one error each.
  PhysicsWorld& w = s.SetModule(std::make_unique<PhysicsWorld>(s, settings));
  EXPECT_EQ(log.Errors("PhysicsSettings"), 3);
  EXPECT_EQ(w.settings().substeps, PhysicsSettings{}.substeps);
  EXPECT_EQ(w.gravity(), PhysicsSettings{}.gravity);
}

}  // namespace
}  // namespace engine::physics_test
