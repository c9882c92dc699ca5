/*
 * Drives particle systems and trails through a real scene, advancing it in fixed frames and
 * comparing particle counts, ages and positions with values worked out by hand. Most tests start
 * from quiet settings, switch on one feature, attach the system to an object and tick. Results are
 * read from the live particles, or from the billboards and trail points handed to a renderer. The
 * last tests cover settings that arrive wrong from code, which are corrected and logged, and
 * settings read from JSON, where malformed values throw an error naming the place.
 */
#include "platform/particles/particles.h"
#include "support/data_only_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

using ::testing::HasSubstr;

// Sums of sixteenths carry no rounding error at these sizes, so a test can place a burst or a
// death exactly on a frame boundary.
constexpr float kFrame = 1.0f / 16;  // seconds; exact in binary
constexpr float kLong = 1000;        // seconds: a lifetime nothing outlives in a test

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// A system that emits only what a test asks for.
ParticleSystemSettings Quiet() {
  // Bursts and rate are added by each test. With a duration of 10, a burst at time 0 does not come
  // round again in tests that run for about a second.
  ParticleSystemSettings s;
  s.rateOverTime = 0;
  s.startLifetime = kLong;
  s.duration = 10;
  return s;
}

// Each test gets a new Scene, which owns the objects and components that Add returns by reference.
struct ParticlesTest : ::testing::Test {
  // Some tests provoke errors on purpose; they stay readable through LogCapture without filling
  // the test output.
  ParticlesTest() { scene.log().SetEchoToStderr(false); }
  void Run(float seconds, float frame = kFrame) {
    // The small margin stops accumulated rounding from adding a frame when seconds is a multiple
    // of frame: Run(0.375f) gives 6 ticks. Other lengths round up to a whole frame.
    for (float t = 0; t < seconds - 1e-6f; t += frame) scene.Tick(frame);
  }
  ParticleSystem& Add(const ParticleSystemSettings& s, const char* name = "fx",
                      Transform* parent = nullptr) {
    return scene.CreateObject(name, parent).AddComponent<ParticleSystem>(s);
  }
  Scene scene;
};

// ------------------------------------------------------------------ emission

TEST_F(ParticlesTest, BurstsEmitTheirCountOncePerCycle) {
  ParticleSystemSettings s = Quiet();
  s.duration = 1;
  s.bursts = {{0, 30}, {0.5f, 7}};
  ParticleSystem& fx = Add(s);
  // This frame covers 0 to 0.0625 s, so the burst at time 0 belongs to it.
  scene.Tick(kFrame);
  EXPECT_EQ(fx.particleCount(), 30);
  Run(0.375f);  // 0.4375 s in
  EXPECT_EQ(fx.particleCount(), 30);
  Run(0.125f);  // 0.5625 s in
  EXPECT_EQ(fx.particleCount(), 37);
  // Time goes from 0.5625 to 1.5625 s, passing the repeats at 1.0 and 1.5: 37 + 30 + 7 = 74.
  // Nothing has died, because the lifetime is kLong.
  Run(1.0f);  // through the second cycle's 0 and 0.5
  EXPECT_EQ(fx.particleCount(), 74);
}

TEST_F(ParticlesTest, RateEmitsEvenlyWhateverTheFrameLength) {
  // Each run has its own scene and leaves randomSeed at its default. Random directions and speeds
  // therefore match only if the draws come in the same order per particle, whatever the frame
  // length.
  auto run = [](float frame) {
    Scene s;
    ParticleSystemSettings settings = Quiet();
    settings.rateOverTime = 10;
    settings.shape = ParticleShape::Sphere;
    settings.startSpeed = Range(1, 4);
    settings.gravityModifier = 1;
    auto& fx = s.CreateObject("fx").AddComponent<ParticleSystem>(settings);
    // Rounding gives exactly 64 or 4 ticks, one simulated second either way.
    for (int i = 0; i < static_cast<int>(std::lround(1.0f / frame)); ++i) s.Tick(frame);
    return fx.particles();
  };
  // A coarse frame holds two or three emissions: 0.1 and 0.2 s fall in the first, 0.3, 0.4 and 0.5
  // s in the second. Each particle must start at its own instant inside the frame, not at the
  // frame's end, for the ages to agree.
  std::vector<Particle> fine = run(1.0f / 64), coarse = run(1.0f / 4);
  ASSERT_EQ(fine.size(), 10u);
  ASSERT_EQ(coarse.size(), 10u);
  for (size_t i = 0; i < fine.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(fine[i].age, coarse[i].age, 1e-4f);
    // Gravity is on, so adding up velocity frame by frame would make the coarse path drift from
    // the fine one.
    ExpectNear(fine[i].position, coarse[i].position);
    ExpectNear(fine[i].velocity, coarse[i].velocity);
  }
  // Evenly spread: one particle per tenth of a second.
  EXPECT_NEAR(fine.front().age, 0.9f, 1e-4f);
  // The first particle is born at 0.1 s rather than at 0, and the tenth at exactly 1.0 s.
  EXPECT_NEAR(fine.back().age, 0.0f, 1e-4f);
}

TEST_F(ParticlesTest, LifetimeAndGravityFollowTheClosedForm) {
  ParticleSystemSettings s = Quiet();
  s.simulationSpace = ParticleSimulationSpace::World;
  s.shape = ParticleShape::Cone;
  // With no angle and no radius the cone shrinks to a single ray along forward, which makes the
  // path predictable.
  s.shapeAngle = 0;
  s.shapeRadius = 0;
  s.startSpeed = 3;
  s.startLifetime = 1.5f;
  s.gravityModifier = 2;
  s.bursts = {{0, 1}};
  GameObject& object = scene.CreateObject("fx");
  object.transform().SetPosition({1, 10, 0});
  object.transform().SetEulerAngles({0, 90, 0});  // forward is +x
  ParticleSystem& fx = object.AddComponent<ParticleSystem>(s);

  Run(1.0f);
  ASSERT_EQ(fx.particleCount(), 1);
  // After one second y is 10 - 9.81 = 0.19 and the vertical speed is -19.62; x has moved by the
  // start speed, 3.
  const float g = -9.81f * 2;
  const Particle& p = fx.particles()[0];
  EXPECT_NEAR(p.age, 1.0f, 1e-5f);
  ExpectNear(p.position, {1 + 3, 10 + 0.5f * g, 0});
  ExpectNear(p.velocity, {3, g, 0});

  Run(0.4375f);  // 1.4375 s: still alive
  EXPECT_EQ(fx.particleCount(), 1);
  // The end of the lifetime is exclusive: a particle is gone in the frame where its age reaches
  // 1.5 s, not one frame later.
  scene.Tick(kFrame);  // 1.5 s: its lifetime is over
  EXPECT_EQ(fx.particleCount(), 0);
}

TEST_F(ParticlesTest, EmissionOffStopsNewParticlesWhileLiveOnesAgeOut) {
  ParticleSystemSettings s = Quiet();
  s.rateOverTime = 16;
  s.startLifetime = 0.5f;
  ParticleSystem& fx = Add(s);
  Run(1.0f);
  // One particle is born per frame and lives for 8 frames. The ages are 0 to 7/16 s, and the one
  // that reached 8/16 is already removed.
  EXPECT_EQ(fx.particleCount(), 8);

  fx.SetEmissionEnabled(false);
  EXPECT_FALSE(fx.emissionEnabled());
  Run(0.25f);
  // The ages have moved on to 4/16 through 11/16 s, and the four below 0.5 s remain.
  EXPECT_EQ(fx.particleCount(), 4);
  for (const Particle& p : fx.particles()) EXPECT_GE(p.age, 0.25f);
  Run(0.25f);
  EXPECT_EQ(fx.particleCount(), 0);
  EXPECT_TRUE(fx.isPlaying());  // the cycle goes on, silently

  fx.SetEmissionEnabled(true);
  Run(0.25f);
  // Four frames give four particles: emission missed while it was off is not made up afterwards.
  EXPECT_EQ(fx.particleCount(), 4);
}

TEST_F(ParticlesTest, StartDelayHoldsTheFirstCycle) {
  ParticleSystemSettings s = Quiet();
  s.startDelay = 0.5f;
  s.bursts = {{0, 3}};
  ParticleSystem& fx = Add(s);
  Run(0.4375f);
  EXPECT_EQ(fx.particleCount(), 0);
  // A system waiting out its delay already counts as emitting.
  EXPECT_TRUE(fx.isEmitting());
  Run(0.125f);
  ASSERT_EQ(fx.particleCount(), 3);
  // The burst is dated to the end of the delay, 0.5 s, so at 0.5625 s its particles are one frame
  // old.
  EXPECT_NEAR(fx.particles()[0].age, 0.0625f, 1e-5f);
}

TEST_F(ParticlesTest, MaxParticlesCapsEmission) {
  ParticleSystemSettings s = Quiet();
  s.maxParticles = 20;
  s.bursts = {{0, 50}};
  s.rateOverTime = 100;
  ParticleSystem& fx = Add(s);
  Run(1.0f);
  // The burst of 50 is cut to the 20 that fit. No particle dies during the run, so the rate finds
  // no room either.
  EXPECT_EQ(fx.particleCount(), 20);
}

// ------------------------------------------------------------------ play, stop, lifetime of a
// one-shot

TEST_F(ParticlesTest, OneShotStopsEmittingAfterItsDurationAndDiesWithItsParticles) {
  ParticleSystemSettings s = Quiet();
  s.looping = false;
  s.duration = 1;
  s.startLifetime = 2;
  s.bursts = {{0, 5}};
  ParticleSystem& fx = Add(s);
  EXPECT_FLOAT_EQ(fx.duration(), 1.0f);
  // Emission ends with the duration at 1 s, but the system counts as playing until its last
  // particle dies at 2 s.
  Run(1.0f);
  EXPECT_FALSE(fx.isEmitting());
  EXPECT_TRUE(fx.isPlaying());
  EXPECT_TRUE(fx.isAlive());
  Run(1.0f);
  EXPECT_EQ(fx.particleCount(), 0);
  EXPECT_FALSE(fx.isPlaying());
  EXPECT_FALSE(fx.isAlive());

  fx.Play();  // a finished system plays again
  // Play starts again from time 0, so the burst at 0 fires a second time.
  scene.Tick(kFrame);
  EXPECT_EQ(fx.particleCount(), 5);
}

TEST_F(ParticlesTest, PlayStopAndClearReachChildSystems) {
  ParticleSystemSettings s = Quiet();
  // Nothing starts by itself, so whatever emits below was reached by a Play call.
  s.playOnAwake = false;
  s.bursts = {{0, 2}};
  ParticleSystem& root = Add(s, "root");
  ParticleSystem& child = Add(s, "child", &root.transform());
  ParticleSystem& grandchild = Add(s, "grandchild", &child.transform());
  // This object has no particle system of its own; the calls must pass through it to reach the one
  // underneath.
  GameObject& plain = scene.CreateObject("plain", &root.transform());
  ParticleSystem& underPlain = Add(s, "underPlain", &plain.transform());
  ParticleSystem& outsider = Add(s, "outsider");

  // The false argument limits the call to this one system.
  root.Play(false);
  EXPECT_TRUE(root.isEmitting());
  EXPECT_FALSE(child.isEmitting());

  // The root is already emitting here, and the call must still carry on to its descendants.
  root.Play();
  for (ParticleSystem* fx : {&root, &child, &grandchild, &underPlain})
    EXPECT_TRUE(fx->isEmitting());
  EXPECT_FALSE(outsider.isEmitting());

  scene.Tick(kFrame);
  EXPECT_EQ(grandchild.particleCount(), 2);
  root.Stop();
  for (ParticleSystem* fx : {&root, &child, &grandchild, &underPlain}) {
    // Unlike a one-shot that has run past its duration, a stopped system reports at once that it
    // is not playing, even with live particles.
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_EQ(fx->particleCount(), 2);  // stopping keeps what is alive
  }
  root.Clear(false);
  // By default isAlive also asks the descendants; with false it looks at this system alone.
  EXPECT_TRUE(root.isAlive());  // its children still have particles
  EXPECT_FALSE(root.isAlive(false));
  root.Clear();
  EXPECT_FALSE(root.isAlive());
  EXPECT_EQ(underPlain.particleCount(), 0);
}

TEST_F(ParticlesTest, PlayOnAnEmittingSystemChangesNothing) {
  ParticleSystemSettings s = Quiet();
  s.duration = 1;
  s.bursts = {{0, 1}};
  ParticleSystem& fx = Add(s);
  Run(0.5f);
  fx.Play();
  // The clock is not rewound. A restart would fire the burst at 0 again and leave two particles.
  EXPECT_NEAR(fx.time(), 0.5f, 1e-6f);
  Run(0.25f);
  EXPECT_EQ(fx.particleCount(), 1);  // no second burst at 0
}

// ------------------------------------------------------------------ clock, space, activity

TEST_F(ParticlesTest, ScaledTimeSlowsAndFreezesTheSimulation) {
  ParticleSystemSettings s = Quiet();
  s.bursts = {{0, 1}};
  ParticleSystem& fx = Add(s);
  TrailRenderer& trail = fx.gameObject().AddComponent<TrailRenderer>();
  scene.time().SetTimeScale(0.5f);
  // Run counts unscaled time: 16 ticks of 1/16 s, each advancing the simulation by 1/32 s.
  Run(1.0f);
  ASSERT_EQ(fx.particleCount(), 1);
  EXPECT_NEAR(fx.particles()[0].age, 0.5f, 1e-5f);
  std::vector<TrailPoint> points;
  trail.GetPoints(points);
  ASSERT_EQ(points.size(), 1u);  // it did not move: one point, recorded after the first frame
  // The point misses the first scaled frame, so its age is 0.5 - 0.03125 = 0.46875 s.
  EXPECT_NEAR(points[0].age, 0.5f - kFrame / 2, 1e-5f);

  scene.time().SetTimeScale(0);
  Run(1.0f);
  EXPECT_NEAR(fx.particles()[0].age, 0.5f, 1e-5f);
}

TEST_F(ParticlesTest, LocalParticlesMoveWithTheSystemAndWorldOnesStay) {
  ParticleSystemSettings s = Quiet();
  s.startSpeed = 0;
  s.shapeRadius = 0;
  s.bursts = {{0, 1}};
  ParticleSystem& local = Add(s, "local");
  // The settings object is reused for the second system; the first must have kept its own copy and
  // stay local.
  s.simulationSpace = ParticleSimulationSpace::World;
  ParticleSystem& world = Add(s, "world");
  scene.Tick(kFrame);
  // The objects move after the last tick, so the local particle can only follow if GetBillboards
  // applies the transform as it stands at the time of the call.
  local.transform().SetPosition({10, 0, 0});
  world.transform().SetPosition({10, 0, 0});
  std::vector<ParticleBillboard> a, b;
  local.GetBillboards(a);
  world.GetBillboards(b);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  ExpectNear(a[0].position, {10, 0, 0});
  ExpectNear(b[0].position, {0, 0, 0});
}

TEST_F(ParticlesTest, OnlyEnabledSystemsOnActiveObjectsRun) {
  ParticleSystemSettings s = Quiet();
  s.rateOverTime = 16;
  ParticleSystem& off = Add(s, "off");
  ParticleSystem& disabled = Add(s, "disabled");
  ParticleSystem& gone = Add(s, "gone");
  Particles& module = scene.Module<Particles>();
  EXPECT_EQ(module.systems().size(), 3u);
  off.gameObject().SetActive(false);
  disabled.SetEnabled(false);
  // The reference gone must not be used from here on.
  scene.Destroy(gone.gameObject());
  Run(0.5f);
  EXPECT_EQ(off.particleCount(), 0);
  EXPECT_EQ(disabled.particleCount(), 0);
  // The module lists just the systems that can run, so inactive, disabled and destroyed ones all
  // drop out.
  EXPECT_TRUE(module.systems().empty());
  off.gameObject().SetActive(true);
  Run(0.5f);
  // 16 per second for 0.5 s gives 8; the half second spent inactive is not caught up.
  EXPECT_EQ(off.particleCount(), 8);
}

// ------------------------------------------------------------------ shapes and randomness

TEST_F(ParticlesTest, ShapesEmitFromWhereTheySay) {
  struct Case {
    ParticleShape shape;
    std::function<bool(const Particle&)> fits;
  };
  const float radius = 2, angle = 30, speed = 1;
  const Case cases[] = {
      {ParticleShape::Sphere,
       [&](const Particle& p) {
         // A particle starts inside the ball and flies straight away from the centre: the zero
         // cross product makes position and velocity parallel, and the dot product rules out
         // flying inwards.
         return glm::length(p.position) <= radius + 1e-4f &&
                glm::length(glm::cross(p.position, p.velocity)) < 1e-3f &&
                glm::dot(p.position, p.velocity) >= 0;
       }},
      {ParticleShape::Hemisphere,
       [&](const Particle& p) {
         // Same ball, but both the start and the flight stay on the forward side, +z.
         return glm::length(p.position) <= radius + 1e-4f && p.velocity.z >= 0 && p.position.z >= 0;
       }},
      {ParticleShape::Cone,
       [&](const Particle& p) {
         // The angle between flight and forward. Rounding can push the ratio slightly above 1,
         // where acos would return NaN, hence the min.
         float spread = std::acos(std::min(1.0f, p.velocity.z / speed)) * kRadToDeg;
         // Particles start on a flat disc at z = 0 and lean away from forward by at most the cone
         // angle.
         return std::abs(p.position.z) < 1e-4f && glm::length(Vec2(p.position)) <= radius + 1e-4f &&
                spread <= angle + 1e-3f;
       }},
      {ParticleShape::Box,
       [&](const Particle& p) {
         // The limits are half of the box size {1, 2, 3}, since the box is centred on the object.
         // Every particle flies along +z.
         return std::abs(p.position.x) <= 0.5f && std::abs(p.position.y) <= 1.0f &&
                std::abs(p.position.z) <= 1.5f && p.velocity == Vec3(0, 0, speed);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    Scene s;
    ParticleSystemSettings settings = Quiet();
    settings.shape = c.shape;
    settings.shapeRadius = radius;
    settings.shapeAngle = angle;
    settings.shapeBoxSize = {1, 2, 3};
    settings.startSpeed = speed;
    // As large as the burst, so that the cap drops none of the 300.
    settings.maxParticles = 300;
    settings.bursts = {{0, 300}};
    auto& fx = s.CreateObject("fx").AddComponent<ParticleSystem>(settings);
    // The module is advanced directly by a tiny step: at speed 1 a particle moves a millionth of a
    // unit, while a normal frame would carry it 0.0625 away from its start.
    s.Module<Particles>().Advance(1e-6f);  // emitted, hardly moved
    ASSERT_EQ(fx.particleCount(), 300);
    float spreadX = 0;
    for (const Particle& p : fx.particles()) {
      EXPECT_TRUE(c.fits(p)) << p.position.x << " " << p.position.y << " " << p.position.z;
      // Without this, a shape that emitted everything from its centre would pass the position
      // limits above.
      spreadX = std::max(spreadX, std::abs(p.position.x));
    }
    EXPECT_GT(spreadX, 0.25f);  // not all from one point
  }
}

TEST_F(ParticlesTest, SameSeedSameParticlesOtherSeedOthers) {
  ParticleSystemSettings s = Quiet();
  s.shape = ParticleShape::Sphere;
  s.startSpeed = Range(1, 5);
  s.startSize = Range(0.5f, 2);
  s.bursts = {{0, 20}};
  s.randomSeed = 42;
  ParticleSystem& a = Add(s, "a");
  ParticleSystem& b = Add(s, "b");
  s.randomSeed = 43;
  ParticleSystem& c = Add(s, "c");
  Run(0.25f);
  ASSERT_EQ(a.particleCount(), 20);
  int different = 0;
  for (int i = 0; i < 20; ++i) {
    // Exact equality is intended: the same seed must repeat the same draws and the same
    // arithmetic.
    EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
    EXPECT_EQ(a.particles()[i].size, b.particles()[i].size);
    different += a.particles()[i].position != c.particles()[i].position;
  }
  // Not one of the 20 positions may coincide with its counterpart from the other seed.
  EXPECT_EQ(different, 20);
}

// ------------------------------------------------------------------ what a renderer reads

TEST_F(ParticlesTest, BillboardsApplyColourSizeAndRotationOverLifetime) {
  ParticleSystemSettings s = Quiet();
  // With a lifetime of 1 s, age and fraction of life are the same number, 0.25 when the billboard
  // is read.
  s.startLifetime = 1;
  s.startSize = 2;
  s.startColor = {1, 1, 0.5f, 1};
  s.startRotation = 10;
  s.angularVelocity = 90;
  s.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {1, 0, 0, 0}}};
  s.sizeOverLifetime.keys = {{0, 1}, {0.5f, 0.5f}, {1, 0}};
  s.bursts = {{0, 1}};
  ParticleSystem& fx = Add(s);
  Run(0.25f);
  std::vector<ParticleBillboard> out;
  fx.GetBillboards(out);
  ASSERT_EQ(out.size(), 1u);
  // At 0.25 the size curve is halfway between 1 and 0.5, so 0.75, and it multiplies the start
  // size: 1.5.
  EXPECT_NEAR(out[0].size, 2 * 0.75f, 1e-5f);
  EXPECT_NEAR(out[0].color.g, 0.75f, 1e-5f);
  // The colours multiply per channel: the start blue 0.5 times the gradient's 0.75 gives 0.375.
  EXPECT_NEAR(out[0].color.b, 0.5f * 0.75f, 1e-5f);
  EXPECT_NEAR(out[0].color.a, 0.75f, 1e-5f);
  // Rotation adds up in degrees: 10 + 22.5 = 32.5.
  EXPECT_NEAR(out[0].rotation, 10 + 90 * 0.25f, 1e-4f);
}

TEST(GradientTest, HoldsTheEndKeysOutsideThemAndIsWhiteWithoutKeys) {
  Gradient g{{{0.25f, {0, 0, 0, 1}}, {0.75f, {1, 1, 1, 1}}}};
  EXPECT_EQ(g.Evaluate(0), (Color{0, 0, 0, 1}));
  // 0.5 lies midway between the keys at 0.25 and 0.75, so the channel is midway between 0 and 1.
  EXPECT_FLOAT_EQ(g.Evaluate(0.5f).r, 0.5f);
  EXPECT_EQ(g.Evaluate(1), (Color{1, 1, 1, 1}));
  // White and 1 are neutral in the multiplication, so a system without keys keeps its start colour
  // and size.
  EXPECT_EQ(Gradient{}.Evaluate(0.3f), Color{});
  EXPECT_EQ(Curve{}.Evaluate(0.3f), 1.0f);
}

// ------------------------------------------------------------------ trails

TEST_F(ParticlesTest, TrailRecordsOnlyWhileEmittingAndForgetsAfterItsTime) {
  GameObject& runner = scene.CreateObject("runner");
  TrailRendererSettings s;
  s.time = 0.5f;
  s.startWidth = 1;
  s.endWidth = 0;
  s.minVertexDistance = 0.5f;
  s.emitting = false;
  TrailRenderer& trail = runner.AddComponent<TrailRenderer>(s);
  // The object moves before the tick, so the trail sees the new position within the same frame.
  auto step = [&](int frames, float dx) {
    for (int i = 0; i < frames; ++i) {
      runner.transform().Translate({dx, 0, 0});
      scene.Tick(kFrame);
    }
  };
  step(8, 1);
  EXPECT_EQ(trail.pointCount(), 0);

  trail.SetEmitting(true);
  step(4, 1);
  EXPECT_EQ(trail.pointCount(), 4);
  step(4, 0.25f);  // moves less than minVertexDistance per frame: every other frame
  // Steps of 0.25 reach the minimum distance of 0.5 on the second and fourth frames, adding two
  // points.
  EXPECT_EQ(trail.pointCount(), 6);

  std::vector<TrailPoint> points;
  trail.GetPoints(points);
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points.back().position, runner.transform().position());
  EXPECT_NEAR(points.front().age, 7 * kFrame, 1e-5f);  // oldest first
  // The width runs from startWidth to endWidth over the point's lifetime: at 0.4375 of 0.5 s it is
  // 1 - 0.875 = 0.125.
  EXPECT_NEAR(points.front().width, 1 - 7 * kFrame / 0.5f, 1e-5f);
  EXPECT_GT(points.back().width, points.front().width);

  trail.SetEmitting(false);
  step(1, 1);
  EXPECT_EQ(trail.pointCount(), 5);  // the first point reached 0.5 s
  step(7, 1);
  // The newest point was recorded 8 frames ago and has now reached 0.5 s as well. Points keep
  // ageing after emission is switched off.
  EXPECT_EQ(trail.pointCount(), 0);
}

// ------------------------------------------------------------------ settings and data files

TEST_F(ParticlesTest, BadSettingsAreReportedWithTheObjectAndReplaced) {
  // spoil breaks otherwise default settings, message is the text expected in the log, and fixed
  // checks the value the system uses instead.
  struct Case {
    std::function<void(ParticleSystemSettings&)> spoil;
    const char* message;
    std::function<bool(const ParticleSystemSettings&)> fixed;
  };
  // NaN makes ordered comparisons false, so a check for too small or too large would let it
  // through; it has to be tested for separately.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {[](auto& s) { s.duration = -1; }, "duration must be at least 0.05 (was -1); using 0.05",
       [](auto& s) { return s.duration == 0.05f; }},
      {[&](auto& s) { s.startLifetime = Range(1, nan); },
       "startLifetime.max is not a finite number",
       [](auto& s) { return s.startLifetime.max == 5; }},
      {[](auto& s) { s.maxParticles = -5; },
       "maxParticles must be from 0 to 100000 (was -5); using 0",
       [](auto& s) { return s.maxParticles == 0; }},
      {[](auto& s) { s.shapeAngle = 120; }, "shapeAngle must be from 0 to 90 (was 120); using 90",
       [](auto& s) { return s.shapeAngle == 90; }},
      {[](auto& s) {
         // Both the time and the count are out of range. The message checked is the one about the
         // count, but both must end up as 0.
         s.bursts = {{-1, -3}};
       },
       "bursts count must be from 0 to 100000",
       [](auto& s) { return s.bursts[0].time == 0 && s.bursts[0].count == 0; }},
      {[](auto& s) {
         // The keys are valid apart from their order, so they are sorted and kept, not discarded.
         s.sizeOverLifetime.keys = {{1, 0}, {0, 1}};
       },
       "sizeOverLifetime keys are not in time order; sorted",
       [](auto& s) { return s.sizeOverLifetime.keys[0].time == 0; }},
  };
  GameObject& world = scene.CreateObject("World");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The capture must exist before Add, because the errors are logged while the component is
    // being added. A new one per case keeps the count at 1.
    LogCapture log(scene.log());
    ParticleSystemSettings s;
    c.spoil(s);
    ParticleSystem& fx = Add(s, "Hit_FX", &world.transform());
    // The path runs from the root object, which tells apart equally named effects under different
    // parents.
    EXPECT_EQ(log.Errors(std::string("ParticleSystem on 'World/Hit_FX': ") + c.message), 1);
    EXPECT_TRUE(c.fixed(fx.settings()));
    Run(0.25f);  // and it runs
  }
}

/// Reads `fields` into `component` as the template loader does.
void ReadFields(TypeRegistry& types, Component& component, const Json& fields) {
  // typeid on the reference gives the component's actual type, so one helper serves both particle
  // systems and trails.
  const TypeInfo* info = types.Find(typeid(component));
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_NE(info, nullptr);
  test_support::DataOnlyContext context(types);
  SourcePlace place{"Prefabs/VFX/Hit_FX.json", "/components/0"};
  for (auto& [key, value] : fields.items()) {
    const FieldInfo* field = info->FindField(key);
    ASSERT_NE(field, nullptr) << key;
    // Child extends the place by the key, so a read error can point to the exact value within the
    // file.
    field->read(info->self(component), value, context, place.Child(key));
  }
}

TEST_F(ParticlesTest, DataFilesWriteEverySettingByItsName) {
  TypeRegistry types;
  RegisterParticlesTypes(types);
  Json fields = Json::parse(R"({
    "duration": 0.5, "looping": false, "startDelay": 0.1, "startLifetime": [0.2, 0.4],
    "startSpeed": 6, "startSize": [1, 2], "startColor": "#ff8000", "gravityModifier": 1.5,
    "maxParticles": 64, "simulationSpace": "World", "playOnAwake": false,
    "startRotation": [0, 360], "angularVelocity": 45, "randomSeed": 7,
    "emissionEnabled": false, "rateOverTime": 0, "bursts": [{"time": 0, "count": 40}],
    "shape": "Hemisphere", "shapeAngle": 10, "shapeRadius": 0.5, "shapeBoxSize": [1, 2, 3],
    "colorOverLifetime": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": [1, 1, 1, 0]}],
    "sizeOverLifetime": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]
  })");
  ParticleSystem* fx;
  TrailRenderer* trail;
  {
    // The fields are filled in while Construction is in scope and the object is woken explicitly
    // afterwards, so playOnAwake has its value from the file by then.
    Scene::Construction building(scene);
    GameObject& object = scene.CreateObject("Hit_FX");
    fx = &object.AddComponent<ParticleSystem>();
    trail = &object.AddComponent<TrailRenderer>();
    ReadFields(types, *fx, fields);
    ReadFields(types, *trail, Json::parse(R"({"time": 0.3, "startWidth": 0.2, "endWidth": 0.1,
        "colorGradient": [{"time": 0, "color": "#ffffff"}], "minVertexDistance": 0.05,
        "emitting": false})"));
  }
  // Started before Awaken so that complaints about the settings would be caught; values within
  // range must produce none.
  LogCapture log(scene.log());
  scene.Awaken(fx->gameObject());
  EXPECT_EQ(log.Errors(), 0);

  const ParticleSystemSettings& s = fx->settings();
  EXPECT_EQ(s.duration, 0.5f);
  EXPECT_FALSE(s.looping);
  EXPECT_EQ(s.startDelay, 0.1f);
  EXPECT_EQ(s.startLifetime, Range(0.2f, 0.4f));
  // A single number stands for a range whose two ends are equal.
  EXPECT_EQ(s.startSpeed, Range(6));
  // Hex 80 is 128, giving 128/255 for green; with no alpha digits the colour is opaque.
  EXPECT_EQ(s.startColor, (Color{1, 128 / 255.0f, 0, 1}));
  EXPECT_EQ(s.gravityModifier, 1.5f);
  EXPECT_EQ(s.maxParticles, 64);
  EXPECT_EQ(s.simulationSpace, ParticleSimulationSpace::World);
  EXPECT_FALSE(s.playOnAwake);
  EXPECT_EQ(s.startRotation, Range(0, 360));
  EXPECT_EQ(s.angularVelocity, Range(45));
  EXPECT_EQ(s.randomSeed, 7);
  EXPECT_FALSE(s.emissionEnabled);
  EXPECT_EQ(s.bursts, (std::vector<ParticleBurst>{{0, 40}}));
  EXPECT_EQ(s.shape, ParticleShape::Hemisphere);
  EXPECT_EQ(s.shapeAngle, 10);
  EXPECT_EQ(s.shapeRadius, 0.5f);
  EXPECT_EQ(s.shapeBoxSize, Vec3(1, 2, 3));
  EXPECT_EQ(s.colorOverLifetime.keys.size(), 2u);
  EXPECT_EQ(s.sizeOverLifetime.keys.back().value, 0);
  EXPECT_FALSE(fx->isPlaying());

  const TrailRendererSettings& t = trail->settings();
  EXPECT_EQ(t.time, 0.3f);
  EXPECT_EQ(t.startWidth, 0.2f);
  EXPECT_EQ(t.endWidth, 0.1f);
  EXPECT_EQ(t.colorGradient.keys.size(), 1u);
  EXPECT_EQ(t.minVertexDistance, 0.05f);
  EXPECT_FALSE(trail->emitting());
}

TEST(ParticleDataTest, MalformedValuesNameTheFileAndThePlace) {
  struct Case {
    const char* field;
    const char* json;
    const char* message;
  };
  // Reading is stricter than setting values in code: a negative burst time or unordered keys throw
  // here, while the same mistakes in a settings object are corrected and logged. Places count from
  // 0 and name the offending element, so unordered keys are reported at the second key, index 1.
  const Case cases[] = {
      {"startLifetime", "[1, 2, 3]",
       "/startLifetime: expected a number or [min, max], found an array of 3"},
      {"startSpeed", "\"fast\"", "/startSpeed: expected a number or [min, max], found a string"},
      {"bursts", "[{\"time\": 0}]", "/bursts/0: a burst needs a \"count\""},
      {"bursts", "[{\"time\": 0, \"count\": 3, \"cycles\": 2}]",
       "/bursts/0/cycles: unknown key 'cycles'"},
      {"bursts", "[{\"time\": -1, \"count\": 3}]",
       "/bursts/0/time: a burst time must not be negative"},
      {"bursts", "[{\"count\": 2.5}]", "/bursts/0/count: expected an integer"},
      {"colorOverLifetime",
       "[{\"time\": 0.5, \"color\": [1, 1, 1]}, {\"time\": 0.2, \"color\": [0, 0, 0]}]",
       "/colorOverLifetime/1/time: key times must be in ascending order"},
      {"sizeOverLifetime", "[{\"time\": 2, \"value\": 1}]",
       "/sizeOverLifetime/0/time: a key time must be from 0 to 1"},
      {"sizeOverLifetime", "{\"time\": 0}", "/sizeOverLifetime: expected an array of curve keys"},
      {"shape", "\"Donut\"", "/shape: 'Donut' is not a member of ParticleShape"},
  };
  TypeRegistry types;
  RegisterParticlesTypes(types);
  Scene scene;
  auto& fx = scene.CreateObject("fx").AddComponent<ParticleSystem>();
  const TypeInfo* info = types.Find("ParticleSystem");
  ASSERT_NE(info, nullptr);
  test_support::DataOnlyContext context(types);
  SourcePlace place{"Prefabs/VFX/Hit_FX.json", "/components/0"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const FieldInfo* field = info->FindField(c.field);
    ASSERT_NE(field, nullptr);
    try {
      field->read(info->self(fx), Json::parse(c.json), context, place.Child(c.field));
      // Reached only if the bad value was read without an exception. The failure is recorded and
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const ReadError& e) {
      // The message begins with a slash, so it continues the component's place into one path, such
      // as /components/0/bursts/0/time.
      EXPECT_THAT(e.what(),
                  HasSubstr(std::string("Prefabs/VFX/Hit_FX.json at /components/0") + c.message));
    }
  }
}

}  // namespace
}  // namespace engine
