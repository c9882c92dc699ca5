/*
 * Pins down the conventions of the math helpers: angles in degrees, the turning direction of yaw
 * and pitch, the order in which Euler angles combine, and which edges a rectangle includes.
 * Rotations are checked either by turning an axis and comparing vectors, or by the angle between
 * two quaternions.
 */
#include "platform/math/math.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, YawOfNinetyTurnsForwardIntoRight) {
  ExpectNear(Euler(0, 90, 0) * axis::kForward, axis::kRight);
  ExpectNear(Euler(0, -90, 0) * axis::kForward, -axis::kRight);
}

TEST(Math, NegativePitchTiltsForwardUp) {
  // A pivot turned to (-65, 0, 0) swings what hangs below it forward and up.
  Vec3 f = Euler(-65, 0, 0) * axis::kForward;
  // The turned vector is about (0, sin 65, cos 65) = (0, 0.906, 0.423), just above both bounds.
  EXPECT_GT(f.y, 0.9f);
  EXPECT_GT(f.z, 0.4f);
}

TEST(Math, EulerAppliesZThenXThenY) {
  // In a quaternion product the rightmost factor acts first, so this is z, then x, then y.
  Quat expected =
      AngleAxis(30, axis::kUp) * AngleAxis(20, axis::kRight) * AngleAxis(10, axis::kForward);
  Quat q = Euler(20, 30, 10);
  EXPECT_NEAR(AngleBetween(q, expected), 0, 1e-3f);
}

TEST(Math, EulerAnglesReadBackTheSameConvention) {
  const Vec3 cases[] = {{0, 0, 0},    {10, 20, 30},  {-65, 0, 0},    {0, 270, 0},
                        {45, 135, 5}, {80, 10, 350}, {300, 200, 100}};
  for (Vec3 c : cases) {
    Quat q = Euler(c);
    Vec3 back = EulerAngles(q);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0);
      EXPECT_LT(back[i], 360);
    }
    // Different angle triples can describe one rotation, so the rotations are compared, not the
    // numbers.
    EXPECT_NEAR(AngleBetween(Euler(back), q), 0, 1e-2f) << c.x << " " << c.y << " " << c.z;
  }
  ExpectNear(EulerAngles(Euler(-65, 0, 0)), {295, 0, 0}, 1e-3f);
  ExpectNear(EulerAngles(Euler(10, 20, 30)), {10, 20, 30}, 1e-3f);
}

TEST(Math, EulerAtGimbalLockStillRoundTrips) {
  Quat q = Euler(90, 40, 25);
  Vec3 back = EulerAngles(q);
  // At pitch 90, yaw and roll turn about the same line, so only their difference survives: 40 and
  // 25 read back as yaw 15, roll 0.
  EXPECT_NEAR(back.z, 0, 1e-3f);
  EXPECT_NEAR(AngleBetween(Euler(back), q), 0, 5e-2f);
}

TEST(Math, LookRotationPointsForward) {
  Vec3 dir = glm::normalize(Vec3(1, 2, 3));
  ExpectNear(LookRotation(dir) * axis::kForward, dir);
  ExpectNear(LookRotation(axis::kUp) * axis::kForward, axis::kUp);
  // A zero vector has no direction and must give the identity.
  EXPECT_NEAR(AngleBetween(LookRotation(Vec3(0)), Identity()), 0, 1e-5f);
}

TEST(Math, DeltaAngleIsShortestSigned) {
  EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
  EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(DeltaAngle(0, 180), 180);
  // Half a turn is +180 either way, never -180.
  EXPECT_FLOAT_EQ(DeltaAngle(0, -180), 180);
}

TEST(Math, RectIncludesMinimumEdgesOnly) {
  Rect r{0, 0, 100, 50};
  EXPECT_TRUE(r.Contains({0, 0}));
  EXPECT_FALSE(r.Contains({100, 10}));
  EXPECT_FALSE(r.Contains({10, 50}));
  EXPECT_TRUE(r.Contains({99.9f, 49.9f}));
}

}  // namespace
}  // namespace engine
