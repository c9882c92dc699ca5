// How a free rope moves: hanging, swinging, and the same at the slow clock.
#include <cmath>
#include <string>

#include "rope_fixture.h"

namespace engine::rope_test {
namespace {

class RopeDynamics : public ::testing::TestWithParam<Clock> {};

// Half-width a of the catenary y = a cosh(x / a) through two supports `span`
// apart holding a chain of `length`: length = 2 a sinh(span / 2a).
double CatenaryParameter(double span, double length) {
  double lo = 1e-3, hi = 1e3;
  for (int i = 0; i < 200; ++i) {
    double a = std::sqrt(lo * hi);
    (2 * a * std::sinh(span / (2 * a)) > length ? lo : hi) = a;
  }
  return std::sqrt(lo * hi);
}

TEST_P(RopeDynamics, HangingRopeSettlesOnTheCatenaryWithLinksAtRestLength) {
  const Clock clock = GetParam();
  RopeSolverSettings damped;
  damped.damping = 3;  // the rest shape does not depend on it; it comes sooner
  RopeWorld world(damped, clock);
  RopeSettings settings;
  settings.particleCount = 48;
  settings.length = 10;
  settings.bendCompliance = 10;  // floppy: a chain, so the closed form holds
  // Laid out straight, then its ends are held 8 units apart: it must sag.
  Rope& rope = world.MakeRope(settings, Vec3(-5, 10, 0), axis::kRight);
  world.Hold(rope, {0}, Vec3(-4, 10, 0), "Left");
  world.Hold(rope, {-1}, Vec3(4, 10, 0), "Right");

  world.Run(5.0f);

  const double a = CatenaryParameter(8, 10);
  const double lowest = 10 - a * (std::cosh(4 / a) - 1);
  float deepest = 10;
  for (Vec3 p : rope.positions()) {
    deepest = std::min(deepest, p.y);
    double expected = 10 + a * (std::cosh(p.x / a) - std::cosh(4 / a));
    EXPECT_NEAR(p.y, expected, 0.05) << "at x = " << p.x;
    EXPECT_NEAR(p.z, 0, 1e-3);
  }
  EXPECT_NEAR(deepest, lowest, 0.05);
  EXPECT_LT(MaxStretch(rope), 0.01f);
  EXPECT_LT(MaxSpeed(rope), 0.02f) << "the rope has not come to rest";
  EXPECT_EQ(world.log.Errors(), 0);
}

// The links are solved for the whole rope at once, through running products
// of its pivots that grow or shrink with the particles' inverse mass by a
// factor of it per link; a feather-light or a very heavy long rope takes
// them far beyond the range of a double. Its rest shape is the same.
TEST_P(RopeDynamics, RopesOfAnyMassSettleOnTheSameCatenary) {
  const Clock clock = GetParam();
  for (float mass : {1e-6f, 1e6f}) {
    SCOPED_TRACE("mass " + std::to_string(mass));
    RopeSolverSettings damped;
    damped.damping = 3;
    RopeWorld world(damped, clock);
    RopeSettings settings;
    settings.particleCount = 160;
    settings.length = 10;
    settings.mass = mass;
    settings.bendCompliance = 10 / mass;  // as floppy for every mass
    Rope& rope = world.MakeRope(settings, Vec3(-5, 10, 0), axis::kRight);
    world.Hold(rope, {0}, Vec3(-4, 10, 0), "Left");
    world.Hold(rope, {-1}, Vec3(4, 10, 0), "Right");

    world.Run(clock.timeScale < 1 ? 0.2f : 5.0f);

    ASSERT_TRUE(AllFinite(rope));
    EXPECT_LT(MaxStretch(rope), 0.01f);
    if (clock.timeScale < 1) continue;  // a fifth of a second: still falling
    const double a = CatenaryParameter(8, 10);
    for (Vec3 p : rope.positions()) {
      EXPECT_NEAR(p.y, 10 + a * (std::cosh(p.x / a) - std::cosh(4 / a)), 0.05) << "at x = " << p.x;
    }
  }
}

TEST_P(RopeDynamics, WeightedRopeSwingsWithThePeriodOfAPendulum) {
  const Clock clock = GetParam();
  RopeSolverSettings quiet;
  quiet.damping = 0;
  RopeWorld world(quiet, clock);
  RopeSettings settings;
  settings.particleCount = 16;
  settings.length = 4;
  settings.mass = 0.1f;
  settings.bendCompliance = 10;
  // Released 10 degrees from the vertical, the weight at the far end.
  const float angle = 10 * kDegToRad;
  Vec3 down(std::sin(angle), -std::cos(angle), 0);
  Rope& rope = world.MakeRope(settings, Vec3(0, 10, 0), down);
  rope.SetParticleMass(15, 5);
  world.Hold(rope, {0}, Vec3(0, 10, 0));

  // Times at which the weight crosses the vertical below the pivot.
  std::vector<double> crossings;
  double t = 0;
  float lastX = rope.positions()[15].x;
  world.Run(13.0f, [&] {
    t += world.step();
    float x = rope.positions()[15].x;
    if ((lastX > 0) != (x > 0)) crossings.push_back(t - world.step() * x / (x - lastX));
    lastX = x;
  });

  ASSERT_GE(crossings.size(), 6u);
  double period = 2 * (crossings.back() - crossings.front()) / (crossings.size() - 1);
  double rigid = 2 * kPi * std::sqrt(4 / 9.81);
  EXPECT_NEAR(period, rigid, 0.05 * rigid);
  // Undamped, the swing keeps its amplitude within a few percent.
  float widest = 0;
  world.Run(2.0f, [&] { widest = std::max(widest, std::abs(rope.positions()[15].x)); });
  EXPECT_GT(widest, 0.9f * 4 * std::sin(angle));
  EXPECT_LT(MaxStretch(rope), 0.02f);
}

TEST_P(RopeDynamics, HandWavingFastKeepsTheRopeWhole) {
  // The character's hand moves the held end about 9 units/s and jerks it
  // sideways; the rope follows without tearing or gaining energy.
  const Clock clock = GetParam();
  RopeWorld world({}, clock);
  RopeSettings settings;
  settings.particleCount = 64;
  settings.length = 6;
  Rope& rope = world.MakeRope(settings, Vec3(0, 10, 0), -axis::kUp);
  Transform& hand = world.Hold(rope, {0, 1}, Vec3(0, 10, 0));

  double t = 0;
  float worstStretch = 0, fastest = 0;
  world.Run(3.0f, [&] {
    t += world.step();
    hand.SetPosition(Vec3(2 * std::sin(6 * t), 10, 9 * t));
    worstStretch = std::max(worstStretch, MaxStretch(rope, 1));
    fastest = std::max(fastest, MaxSpeed(rope));
  });
  ASSERT_TRUE(AllFinite(rope));
  EXPECT_LT(worstStretch, 0.05f);
  EXPECT_LT(fastest, 150.0f) << "a whipping tip is fast, but not flung";
  // Held particles are where the hand is.
  world.Step();
  EXPECT_LT(glm::length(rope.positions()[0] - hand.position()), 1e-4f);
  EXPECT_LT(glm::length(rope.positions()[1] - hand.position()), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Clocks, RopeDynamics, ::testing::Values(kNormalClock, kSlowClock),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RopeClock, SlowMotionTracesTheSameMotionInGameTime) {
  // At 1 % time scale with a 1 % step the rope must not drift from what it
  // does at normal speed: the same game time gives the same pose.
  auto poseAfter = [](Clock clock) {
    RopeWorld world({}, clock);
    RopeSettings settings;
    settings.particleCount = 40;
    settings.length = 5;
    Rope& rope = world.MakeRope(settings, Vec3(0, 10, 0), axis::kRight);
    world.Hold(rope, {0}, Vec3(0, 10, 0));
    world.Run(0.5f);
    return std::vector<Vec3>(rope.positions().begin(), rope.positions().end());
  };
  std::vector<Vec3> normal = poseAfter(kNormalClock);
  std::vector<Vec3> slow = poseAfter(kSlowClock);
  ASSERT_EQ(normal.size(), slow.size());
  for (size_t i = 0; i < normal.size(); ++i) {
    EXPECT_LT(glm::length(normal[i] - slow[i]), 0.1f) << "particle " << i;
  }
}

TEST(RopeClock, NoStepsWhileTheClockIsStopped) {
  RopeWorld world;
  Rope& rope = world.MakeRope({}, Vec3(0, 10, 0), axis::kRight);
  std::vector<Vec3> before(rope.positions().begin(), rope.positions().end());
  world.scene.time().SetTimeScale(0);
  for (int i = 0; i < 10; ++i) world.scene.Tick(0.02f);
  EXPECT_EQ(world.solver->stepCount(), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), rope.positions().begin()));
}

}  // namespace
}  // namespace engine::rope_test
