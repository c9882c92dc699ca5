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
      batch->AddConstraint(
          {.particle = rope.solverIndices()[p],
           .collider = collider->handle(),
           .offset = collider->transform().InverseTransformPoint(Vec3(contact.point)),
           .breakThreshold = INFINITY});
      batch->SetActiveConstraintCount(1);
      rope.pinConstraints().AddBatch(batch);
      made.push_back(batch);
      madeAt.push_back(now);
      rope.SetPinConstraintsDirty();
    }
  }
  void DropAll() {
    for (auto& batch : made) {
      batch->DeactivateAllConstraints();
      batch->Clear();
    }
    made.clear();
    madeAt.clear();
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
  double now = 0;  // game time, seconds, kept by the test
  std::vector<std::shared_ptr<PinBatch>> made;
  std::vector<double> madeAt;
};

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}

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
  // What holds each particle now, to judge only the links the rope itself
  // keeps: a link between held particles is as long as they make it, and so
  // is a run of free ones between held particles pulled apart beyond reach.
  auto held = [&](int i) {
    if (i <= 1) return true;
    if (i == 63 && end.isKinematic()) return true;
    if (i % 16 == 0 && i < 63 && closeBodies[i / 16 - 1]->isKinematic()) return true;
    std::vector<int32_t> pinned = pinner.Pinned();
    return std::find(pinned.begin(), pinned.end(), i) != pinned.end();
  };
  auto freeLinkStretch = [&] {
    float worst = 0;
    auto x = rope.positions();
    const float link = rope.linkLength();
    for (int a = 0; a < rope.particleCount();) {
      int b = a + 1;
      while (b < rope.particleCount() && !held(b)) ++b;
      bool taut = held(a) && b < rope.particleCount() && glm::length(x[b] - x[a]) > (b - a) * link;
      for (int i = a; i < std::min(b, rope.particleCount() - 1) && !taut; ++i) {
        if (held(i) && held(i + 1)) continue;
        worst = std::max(worst, glm::length(x[i + 1] - x[i]) / link - 1);
      }
      a = b;
    }
    return worst;
  };

  double t = 0;
  Vec3 thrownFrom{0}, swingFrom{0}, landing{0};
  float worstPenetration = 0, worstPinDrift = 0, fastestOffThrow = 0, fastest = 0;
  float worstStretch = 0;
  size_t mostPinned = 0;
  const float runSpeed = 9;  // units/s
  auto at = [&](double when) { return t >= when - 1e-6; };
  auto measure = [&] {
    ASSERT_TRUE(AllFinite(rope)) << "at " << t << " s";
    fastest = std::max(fastest, MaxSpeed(rope));
    // While the end flies, a wave runs down the rope faster than the end
    // itself; elsewhere nothing should move much faster than the hand.
    if (!at(0.5) || at(0.8)) fastestOffThrow = std::max(fastestOffThrow, MaxSpeed(rope));
    // Links the holders stretched shorten back over a few tenths of a second
    // after the landing; judged again from then on.
    if (!at(2.1) || at(2.5)) worstStretch = std::max(worstStretch, freeLinkStretch());
    // Pinned particles sit on the post's surface (their centre where they
    // touched); the others must not sink into it.
    std::vector<int32_t> pinned = pinner.Pinned();
    mostPinned = std::max(mostPinned, pinned.size());
    for (int i = 0; i < rope.particleCount(); ++i) {
      if (std::find(pinned.begin(), pinned.end(), i) != pinned.end()) continue;
      float sunk = rope.radius() - PhysicsWorld::Distance(post, rope.positions()[i]).distance;
      worstPenetration = std::max(worstPenetration, sunk);
    }
    // A pin brings its particle in over its first 0.02 s, then holds it on
    // target exactly.
    for (size_t k = 0; k < pinner.made.size(); ++k) {
      const PinBatch& batch = *pinner.made[k];
      if (batch.activeConstraintCount() == 0 || t - pinner.madeAt[k] < 0.02 + 1e-6) continue;
      Vec3 target = post.transform().TransformPoint(batch.constraint(0).offset);
      worstPinDrift = std::max(
          worstPinDrift, glm::length(rope.positions()[batch.constraint(0).particle] - target));
    }
  };
  auto act = [&] {
    // The hand runs, swings under the anchor from 1.1 s to 2.1 s, flies off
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
  };
  world.Run(4.0f, [&] {
    t += world.step();
    pinner.now = t;
    measure();
    act();
  });

  EXPECT_GE(mostPinned, 3u) << "the rope wrapped the post";
  EXPECT_LT(worstPinDrift, 1e-4f);
  EXPECT_LT(worstPenetration, 0.03f) << "nothing sank into the post";
  EXPECT_LT(fastest, 1000.0f) << "no particle was flung";
  EXPECT_LT(fastestOffThrow, 60.0f);
  EXPECT_LT(worstStretch, 0.1f);
  EXPECT_TRUE(pinner.Pinned().empty());

  // Calm again: coiled at the hand, moving with it, links at rest length.
  world.Step();  // the hand stays put for it
  Vec3 handVelocity(0, 0, runSpeed);
  float relative = 0;
  for (Vec3 v : rope.velocities()) relative = std::max(relative, glm::length(v - handVelocity));
  EXPECT_LT(relative, 3.0f);
  EXPECT_LT(MaxStretch(rope, 1), 0.02f);
  for (size_t i = 0; i < closeBodies.size(); ++i) {
    EXPECT_LT(glm::length(rope.positions()[16 * (i + 1)] - hand.TransformPoint(coilSpots[i])),
              1e-4f);
  }
  EXPECT_EQ(world.log.Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Clocks, Whip, ::testing::Values(kNormalClock, kSlowClock),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::rope_test
