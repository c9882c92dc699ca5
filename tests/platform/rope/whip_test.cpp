// The whole whip as the game plays it: coiled at a running hand, thrown round
// an anchor post and pinned there, swung on, released and coiled again.
#include "rope_fixture.h"

namespace engine::rope_test {
namespace {

// Pins each particle that touches a collider, where it touched, once; the
// way the game's rope view turns reports into pins.
struct Pinner {
  explicit Pinner(Rope& r) : rope(r) {
    r.solver()->SubscribeCollisions(
        [this](RopeSolver& s, const RopeCollisionReport& report) { OnReport(s, report); });
  }
  void OnReport(RopeSolver& solver, const RopeCollisionReport& report) {
    if (!pinning) return;
    PhysicsWorld& physics = solver.scene().Module<PhysicsWorld>();
    for (const RopeContact& contact : report.contacts) {
      if (!(contact.distance < 0.01f)) continue;
      Collider* collider = physics.FindCollider(contact.collider);
      if (!collider) continue;
      int32_t p = solver.simplices()[contact.simplexIndex];
      bool pinned = false;
      for (const auto& batch : rope.pinConstraints().batches()) {
        for (int32_t i : batch->particleIndices()) pinned |= i == p;
      }
      if (pinned) continue;
      auto batch = std::make_shared<PinBatch>();
      batch->AddConstraint(rope.solverIndices()[p], *collider,
                           collider->transform().InverseTransformPoint(Vec3(contact.point)),
                           Identity(), 0, 0, INFINITY);
      batch->SetActiveConstraintCount(1);
      rope.pinConstraints().AddBatch(batch);
      made.push_back(batch);
      rope.SetPinConstraintsDirty();
    }
  }
  void DropAll() {
    for (auto& batch : made) {
      batch->DeactivateAllConstraints();
      batch->Clear();
    }
    made.clear();
    rope.SetPinConstraintsDirty();
  }
  std::vector<int32_t> Pinned() const {
    std::vector<int32_t> out;
    for (const auto& batch : made) {
      if (batch->activeConstraintCount() > 0) out.push_back(batch->particleIndices()[0]);
    }
    return out;
  }

  Rope& rope;
  bool pinning = false;
  std::vector<std::shared_ptr<PinBatch>> made;
};

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// Through the points of `path` at even speed in parameter, t in 0..1.
Vec3 AlongPath(const std::vector<Vec3>& path, float t) {
  float at = std::clamp(t, 0.0f, 1.0f) * (path.size() - 1);
  size_t i = std::min(static_cast<size_t>(at), path.size() - 2);
  return Lerp(path[i], path[i + 1], at - i);
}

class Whip : public ::testing::TestWithParam<Clock> {};

TEST_P(Whip, ThrownRoundAPostHoldsThroughTheSwingAndCoilsCalmlyAgain) {
  RopeSolverSettings solverSettings;
  solverSettings.layerMask = 1u << 0;
  RopeWorld world(solverSettings, GetParam());
  RopeSettings settings;
  settings.particleCount = 64;
  settings.length = 10;
  settings.radius = 0.05f;

  const Vec3 start(0, 1.8f, 0);
  Rope& rope = world.MakeRope(settings, start, axis::kForward);
  Transform& hand = world.Hold(rope, {0, 1}, start);

  // Close positions hold the coil at spots near the hand.
  GameObject& holder = world.scene.CreateObject("Holder", &hand);
  const std::vector<Vec3> coilSpots{{0.3f, -0.3f, 0}, {-0.3f, -0.6f, 0}, {0.3f, -0.9f, 0}};
  std::vector<Rigidbody*> closeBodies;
  for (size_t i = 0; i < coilSpots.size(); ++i) {
    Rigidbody& body = world.LinkBody(rope, 16 * int(i + 1), true, "Close" + std::to_string(i));
    body.transform().SetParent(&holder.transform());
    closeBodies.push_back(&body);
  }
  auto closeRope = [&] {
    holder.transform().SetParent(&hand);
    for (size_t i = 0; i < closeBodies.size(); ++i) {
      closeBodies[i]->SetKinematic(true);
      closeBodies[i]->transform().SetPosition(hand.TransformPoint(coilSpots[i]));
    }
  };
  auto openRope = [&] {
    holder.transform().SetParent(&rope.transform());
    for (Rigidbody* body : closeBodies) body->SetKinematic(false);
  };
  Rigidbody& end = world.LinkBody(rope, -1, false, "End");
  closeRope();

  // The anchor post, its throw point and a wrap path a turn and a quarter
  // round it, sinking a little.
  const Vec3 anchor(0, 6, 12);
  CapsuleCollider& post = world.MakePost("Post", anchor - Vec3(0, 1.5f, 0), 0.2f, 3);
  const Vec3 throwPoint = anchor + Vec3(0, 0.5f, -0.4f);
  std::vector<Vec3> wrap{throwPoint};
  for (int k = 1; k <= 8; ++k) {
    float a = kPi * 2.5f * k / 8;
    wrap.push_back(anchor + Vec3(-0.4f * std::sin(a), 0.5f - 0.05f * k, -0.4f * std::cos(a)));
  }

  Pinner pinner(rope);
  double t = 0;
  Vec3 thrownFrom{0}, swingFrom{0}, landing{0};
  float worstPenetration = 0, worstPinDrift = 0, fastest = 0;
  size_t mostPinned = 0;
  const float runSpeed = 9;  // units/s
  auto at = [&](double when) { return t >= when - 1e-6; };
  world.Run(4.0f, [&] {
    t += world.step();
    // The hand: runs, swings under the anchor from 1.1 s to 2.1 s, flies off
    // and runs on.
    if (!at(1.1)) {
      hand.SetPosition(start + Vec3(0, 0, runSpeed * float(t)));
    } else if (!at(2.1)) {
      if (swingFrom == Vec3(0)) swingFrom = hand.position() - anchor;
      float phi = -65 * kDegToRad * float(t - 1.1);
      Vec3 r(0, swingFrom.y * std::cos(phi) - swingFrom.z * std::sin(phi),
             swingFrom.y * std::sin(phi) + swingFrom.z * std::cos(phi));
      hand.SetPosition(anchor + r);
    } else {
      if (landing == Vec3(0)) landing = hand.position();
      hand.SetPosition(landing + Vec3(0, 0, runSpeed * float(t - 2.1)));
    }

    // The throw at 0.5 s: uncoil, end kinematic, 0.1 s to the throw point,
    // then 0.5 s along the wrap path, pinning on.
    if (at(0.5) && !pinner.pinning && !at(2.1)) {
      openRope();
      end.SetKinematic(true);
      thrownFrom = end.position();
      pinner.pinning = true;
    }
    if (pinner.pinning) {
      double s = t - 0.5;
      end.transform().SetPosition(s < 0.1 ? Lerp(thrownFrom, throwPoint, float(s / 0.1))
                                          : AlongPath(wrap, float((s - 0.1) / 0.5)));
    }
    // Landing at 2.1 s: pins dropped, end dynamic; coiled 0.2 s later.
    if (at(2.1) && pinner.pinning) {
      pinner.pinning = false;
      pinner.DropAll();
      end.SetKinematic(false);
    }
    if (std::abs(t - 2.3) < world.step() / 2) closeRope();

    ASSERT_TRUE(AllFinite(rope)) << "at " << t << " s";
    if (getenv("WHIP_TRACE")) {
      int k = 0;
      for (int i = 0; i < rope.particleCount(); ++i) {
        if (glm::length(rope.velocities()[i]) > glm::length(rope.velocities()[k])) k = i;
      }
      printf("t=%.4f fastest %d %.1f stretch %.3f pinned %zu hand (%.2f %.2f %.2f)\n", t, k,
             glm::length(rope.velocities()[k]), MaxStretch(rope, 1), pinner.Pinned().size(),
             hand.position().x, hand.position().y, hand.position().z);
    }
    fastest = std::max(fastest, MaxSpeed(rope));
    for (Vec3 p : rope.positions()) {
      worstPenetration = std::max(worstPenetration, rope.radius() - PhysicsWorld::Distance(post, p).distance);
    }
    mostPinned = std::max(mostPinned, pinner.Pinned().size());
    if (at(1.2) && !at(2.1)) {
      // Pinned particles stay exactly where they were pinned on the post.
      for (const auto& batch : pinner.made) {
        const PinBatch::Constraint& pin = batch->constraint(0);
        Vec3 target = post.transform().TransformPoint(pin.offset);
        worstPinDrift = std::max(worstPinDrift, glm::length(rope.positions()[pin.particle] - target));
      }
    }
  });

  EXPECT_GE(mostPinned, 3u) << "the rope wrapped the post";
  EXPECT_LT(worstPinDrift, 1e-4f);
  EXPECT_LT(worstPenetration, 0.03f) << "nothing sank into the post";
  EXPECT_LT(fastest, 150.0f) << "no particle was flung";
  EXPECT_TRUE(pinner.Pinned().empty());

  // Calm again: coiled at the hand, moving with it, links at rest length.
  Vec3 handVelocity(0, 0, runSpeed);
  float relative = 0;
  for (Vec3 v : rope.velocities()) relative = std::max(relative, glm::length(v - handVelocity));
  EXPECT_LT(relative, 3.0f);
  EXPECT_LT(MaxStretch(rope), 0.02f);
  for (size_t i = 0; i < closeBodies.size(); ++i) {
    EXPECT_LT(glm::length(rope.positions()[16 * (i + 1)] - hand.TransformPoint(coilSpots[i])), 1e-3f);
  }
  EXPECT_EQ(world.log.Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Clocks, Whip, ::testing::Values(kNormalClock, kSlowClock),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::rope_test
