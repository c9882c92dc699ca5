// Particles against colliders, and the per-step collision report.
#include <stdexcept>

#include "rope_fixture.h"

namespace engine::rope_test {
namespace {

RopeSettings Short(int particles, float length) {
  RopeSettings s;
  s.particleCount = particles;
  s.length = length;
  return s;
}

TEST(RopeCollisions, RopeLandsOnAFloorAndIsReportedTouchingIt) {
  RopeWorld world;
  BoxCollider& floor = world.MakeBox("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  Rope& rope = world.MakeRope(Short(20, 4), Vec3(-2, 1, 0), axis::kRight);
  ReportRecorder recorder;
  recorder.Listen(*world.solver);

  world.Run(2.0f);
  for (Vec3 p : rope.positions()) EXPECT_NEAR(p.y, rope.radius(), 0.01f);
  EXPECT_LT(MaxSpeed(rope), 0.05f);

  ASSERT_EQ(recorder.reports.size(), 100u) << "one report per step";
  const auto& last = recorder.reports.back();
  ASSERT_EQ(last.size(), 20u);
  for (size_t i = 0; i < last.size(); ++i) {
    EXPECT_EQ(last[i].simplex, int32_t(i));
    EXPECT_EQ(last[i].collider, floor.handle().index);
    EXPECT_LT(last[i].distance, 0.01f) << "resting counts as touching";
    EXPECT_GT(last[i].distance, -0.01f);
    EXPECT_NEAR(last[i].point.y, 0, 1e-4f) << "the point is on the floor's surface";
    EXPECT_NEAR(last[i].point.x, rope.positions()[i].x, 1e-3f);
  }
  EXPECT_TRUE(recorder.reports.front().empty()) << "nothing was near at first";
}

TEST(RopeCollisions, ParticleTouchingTwoCollidersIsReportedForBothInAStableOrder) {
  RopeWorld world;
  // A V-shaped groove of two tilted planks; the rope's middle lies in its
  // bottom, touching both.
  BoxCollider& right = world.MakeBox("Right", Vec3(0.7f, 0, 0), Vec3(2, 0.2f, 4));
  right.transform().SetRotation(Euler(0, 0, 30));
  BoxCollider& left = world.MakeBox("Left", Vec3(-0.7f, 0, 0), Vec3(2, 0.2f, 4));
  left.transform().SetRotation(Euler(0, 0, -30));
  Rope& rope = world.MakeRope(Short(9, 2), Vec3(0, 1.5f, -1), axis::kForward);
  (void)rope;
  ReportRecorder recorder;
  recorder.Listen(*world.solver);
  world.Run(2.0f);

  std::vector<std::pair<int32_t, uint32_t>> last;
  for (const auto& e : recorder.reports.back()) last.push_back({e.simplex, e.collider});
  ASSERT_FALSE(last.empty());
  for (int32_t simplex = 0; simplex < 9; ++simplex) {
    std::vector<uint32_t> met;
    for (auto [s, c] : last) {
      if (s == simplex) met.push_back(c);
    }
    std::vector<uint32_t> both{std::min(left.handle().index, right.handle().index),
                               std::max(left.handle().index, right.handle().index)};
    EXPECT_EQ(met, both) << "simplex " << simplex;
  }
  // The same pairs in the same order step after step.
  for (size_t r = recorder.reports.size() - 20; r < recorder.reports.size(); ++r) {
    std::vector<std::pair<int32_t, uint32_t>> pairs;
    for (const auto& e : recorder.reports[r]) pairs.push_back({e.simplex, e.collider});
    EXPECT_EQ(pairs, last) << "report " << r;
  }
}

TEST(RopeCollisions, RopeDoesNotMeetTriggersMaskedLayersOrItsOwnBodies) {
  // The rope hangs with its lower end inside a box, nearer its top than any
  // other face: a box it meets pushes it out on top and is reported; the
  // others leave it hanging straight.
  struct Case {
    const char* name;
    void (*setUp)(RopeWorld&, Rope&, BoxCollider&);
    bool met;
  };
  const Case cases[] = {
      {"plain box", [](RopeWorld&, Rope&, BoxCollider&) {}, true},
      {"trigger", [](RopeWorld&, Rope&, BoxCollider& box) { box.SetTrigger(true); }, false},
      {"masked layer", [](RopeWorld&, Rope&, BoxCollider& box) { box.SetLayer(8); }, false},
      {"collider of a body linked to the rope",
       [](RopeWorld& world, Rope& rope, BoxCollider& box) {
         Rigidbody& body = world.LinkBody(rope, 0, true, "Handle");
         box.transform().SetParent(&body.transform());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RopeSolverSettings settings;
    settings.layerMask = ~(1u << 8);
    RopeWorld world(settings);
    // A little off the vertical, so a rope pushed out falls onto the box.
    Rope& rope = world.MakeRope(Short(11, 2), Vec3(0, 3, 0), Vec3(0.1f, -1, 0));
    world.Hold(rope, {0}, Vec3(0, 3, 0));
    BoxCollider& box = world.MakeBox("Box", Vec3(0, 0.25f, 0), Vec3(4, 2.5f, 4));
    c.setUp(world, rope, box);
    ReportRecorder recorder;
    recorder.Listen(*world.solver);
    world.Run(0.5f);
    Vec3 bottom = rope.positions()[10];
    bool reported = false;
    for (const auto& report : recorder.reports) reported |= !report.empty();
    EXPECT_EQ(reported, c.met);
    if (c.met) {
      EXPECT_GT(bottom.y, 1.5f + rope.radius() - 0.01f) << "pushed out on top";
    } else {
      EXPECT_LT(bottom.y, 1.2f) << "left inside";
    }
  }
}

// Signed angle the rope winds round a vertical axis at `axisXZ`, from its
// start to its end, in degrees (counter-clockwise seen from above is -).
float Winding(const Rope& rope, Vec2 axisXZ) {
  float total = 0;
  auto angleOf = [&](Vec3 p) { return std::atan2(p.z - axisXZ.y, p.x - axisXZ.x); };
  auto x = rope.positions();
  for (size_t i = 0; i + 1 < x.size(); ++i) {
    float d = angleOf(x[i + 1]) - angleOf(x[i]);
    while (d > kPi) d -= 2 * kPi;
    while (d < -kPi) d += 2 * kPi;
    total += d;
  }
  return total * kRadToDeg;
}

TEST(RopeCollisions, RopeSweptFastAgainstAThinPostIsCaughtNotCut) {
  // The throw moves the rope's end about 2 units per step, far more than the
  // post is thick. The rope sweeps from -z towards +z; the straight line
  // from the hand to where the end stops passes the post's +z side, so a
  // rope that cut through would wind the other way round it.
  RopeWorld world;
  CapsuleCollider& post = world.MakePost("Post", Vec3(4, -10, 0), 0.15f, 20);
  RopeSettings settings;
  settings.particleCount = 64;
  settings.length = 16;
  Rope& rope = world.MakeRope(settings, Vec3(0, 3, -4), axis::kRight);
  world.Hold(rope, {0}, Vec3(0, 3, -4));
  Rigidbody& end = world.LinkBody(rope, -1, true, "End");
  end.transform().SetPosition(Vec3(8, 3, -4));
  world.Run(0.5f);
  // Hand at -135 degrees round the post, end at -45: a quarter turn.
  EXPECT_NEAR(Winding(rope, {4, 0}), 90, 5);
  float closest = 1e9f;
  auto sink = [&] {
    for (Vec3 p : rope.positions()) {
      closest = std::min(closest, PhysicsWorld::Distance(post, p).distance);
    }
  };
  for (int i = 1; i <= 5; ++i) {
    end.transform().SetPosition(Vec3(8 - 0.2f * i, 3, -4 + 1.6f * i));
    world.Step();
    sink();
  }
  world.Run(0.5f, sink);
  ASSERT_TRUE(AllFinite(rope));
  EXPECT_LT(closest, rope.radius() + 0.01f) << "the rope met the post";
  EXPECT_GT(closest, rope.radius() - 0.02f) << "no particle sank into it";
  // End now at +53 degrees: round the near side is +188, cut through -172.
  EXPECT_GT(Winding(rope, {4, 0}), 150) << "the rope went round the post's near side";
  EXPECT_LT(MaxStretch(rope), 0.05f);
}

// Lowest particle of `rope` over the top of `ledge` (inside its x extent).
float LowestOver(const Rope& rope, const BoxCollider& ledge) {
  Bounds top = ledge.bounds();
  float lowest = 1e9f;
  for (Vec3 p : rope.positions()) {
    if (p.x > top.min.x + 0.1f && p.x < top.max.x - 0.1f)
      lowest = std::min(lowest, p.y - top.max.y);
  }
  return lowest;
}

// Each collider is met by its own extent and where it is now: a rope lying
// across two ledges a gap apart rests on both, and rides up on one that
// frame code raises between steps.
TEST(RopeCollisions, RopeRestsOnLedgesAGapApartAndRidesOneRaisedBetweenSteps) {
  RopeWorld world;
  BoxCollider& left = world.MakeBox("Left", Vec3(-3, -0.5f, 0), Vec3(5, 1, 2));
  BoxCollider& right = world.MakeBox("Right", Vec3(3, -0.5f, 0), Vec3(5, 1, 2));
  Rope& rope = world.MakeRope(Short(41, 10), Vec3(-5, 0.2f, 0), axis::kRight);
  world.Run(1.0f);
  EXPECT_NEAR(LowestOver(rope, left), rope.radius(), 0.01f);
  EXPECT_NEAR(LowestOver(rope, right), rope.radius(), 0.01f);

  for (int i = 1; i <= 10; ++i) {
    right.transform().SetPosition(Vec3(3, -0.5f + 0.05f * i, 0));
    world.Step();
  }
  world.Run(0.5f);
  ASSERT_TRUE(AllFinite(rope));
  EXPECT_NEAR(LowestOver(rope, right), rope.radius(), 0.01f) << "on the raised ledge's new top";
  EXPECT_NEAR(LowestOver(rope, left), rope.radius(), 0.01f);
}

// A solver steps its ropes one after another with the same working space: a
// rope's motion must not depend on which other ropes share its solver, nor
// on the run (bit for bit).
TEST(RopeCollisions, ARopeMovesTheSameAloneOrBesideAnotherAndRunToRun) {
  auto run = [](bool withNeighbour) {
    RopeWorld world;
    world.MakeBox("Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
    world.MakePost("Post", Vec3(2, 0, 1), 0.2f, 3);
    if (withNeighbour) {
      Rope& big = world.MakeRope(Short(90, 12), Vec3(-6, 2, -3), axis::kRight, "Big");
      world.Hold(big, {0}, Vec3(-6, 2, -3), "BigHand");
    }
    Rope& rope = world.MakeRope(Short(30, 5), Vec3(0, 1.5f, 1), axis::kRight);
    Transform& hand = world.Hold(rope, {0}, Vec3(0, 1.5f, 1));
    std::vector<Vec3> trail;
    for (int i = 0; i < 60; ++i) {
      hand.SetPosition(Vec3(0, 1.5f, 1 - 0.05f * i));
      world.Step();
      trail.insert(trail.end(), rope.positions().begin(), rope.positions().end());
    }
    return trail;
  };
  std::vector<Vec3> alone = run(false);
  EXPECT_EQ(run(false), alone);
  EXPECT_EQ(run(true), alone);
}

TEST(RopeCollisionReport, HandlersHearEveryStepAndOneFailureDoesNotStopTheOthers) {
  RopeWorld world;
  world.MakeBox("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  world.MakeRope(Short(8, 1), Vec3(0, 0.05f, 0), axis::kRight);
  std::vector<std::string> heard;
  RopeSolver* sender = nullptr;
  world.solver->SubscribeCollisions([&](RopeSolver& s, const RopeCollisionReport&) {
    sender = &s;
    heard.push_back("first");
    throw std::runtime_error("listener failed");
  });
  RopeSubscription second =
      world.solver->SubscribeCollisions([&](RopeSolver&, const RopeCollisionReport& r) {
        heard.push_back("second:" + std::to_string(r.contacts.size()));
      });
  world.Step();
  EXPECT_EQ(sender, world.solver);
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second:8"}));
  EXPECT_EQ(world.log.Errors("listener failed"), 1);

  heard.clear();
  world.solver->UnsubscribeCollisions(second);
  world.solver->UnsubscribeCollisions(second);  // twice is harmless
  world.Step();
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
}

TEST(RopeCollisionReport, SubscribingOrUnsubscribingDuringAReportAppliesAtOnceOrNextStep) {
  RopeWorld world;
  world.MakeRope(Short(4, 1), Vec3(0, 5, 0), axis::kRight);
  std::vector<std::string> heard;
  RopeSubscription last;
  world.solver->SubscribeCollisions([&](RopeSolver& s, const RopeCollisionReport&) {
    heard.push_back("a");
    s.UnsubscribeCollisions(last);
    s.SubscribeCollisions([&](RopeSolver&, const RopeCollisionReport&) { heard.push_back("new"); });
  });
  last = world.solver->SubscribeCollisions(
      [&](RopeSolver&, const RopeCollisionReport&) { heard.push_back("removed"); });
  world.Step();
  EXPECT_EQ(heard, (std::vector<std::string>{"a"}));
  heard.clear();
  world.Step();
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "new"}));
}

}  // namespace
}  // namespace engine::rope_test
