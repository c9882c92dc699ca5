// A rope that carries nothing and is held every few particles (the whip
// coiled at the hand) steps in fewer substeps; anything that loads or frees
// it brings back the full count from the step it happens in.
#include "rope_fixture.h"

namespace engine::rope_test {
namespace {

constexpr int kSubsteps = RopeSolverSettings{}.substeps;

// The whip as the game coils it: 72 particles, the hand holding the first
// two, a kinematic body on every eighth particle and on the last, riding
// spots under the hand so the rope hangs in short loops.
struct Coil {
  explicit Coil(int every = 8) {
    RopeSettings settings;
    settings.particleCount = 72;
    settings.length = 18;
    rope = &world.MakeRope(settings, Vec3(0, 1.5f, 0), axis::kForward);
    hand = &world.Hold(*rope, {0, 1}, Vec3(0, 1.5f, 0));
    for (int k = every; k < 72 + every; k += every) {
      int particle = std::min(k, 71);
      Rigidbody& body = world.LinkBody(*rope, particle, true, "Close" + std::to_string(k));
      body.transform().SetParent(hand);
      body.transform().SetLocalPosition(Vec3(k % (2 * every) ? 0.3f : -0.3f, -0.4f, 0.02f * k));
      bodies.push_back(&body);
    }
  }
  void RunTo(float z) { hand->SetPosition(Vec3(0, 1.5f, z)); }
  void Open() {
    for (Rigidbody* body : bodies) {
      body->transform().SetParent(nullptr, true);
      body->SetKinematic(false);
    }
  }

  RopeWorld world;
  Rope* rope = nullptr;
  Transform* hand = nullptr;
  std::vector<Rigidbody*> bodies;
};

TEST(CoiledRope, StepsCheaplyAndKeepsItsLoopsWholeWhileCarriedAtARun) {
  Coil coil;
  float worst = 0;
  float z = 0;
  for (int i = 0; i < 150; ++i) {
    z += 9 * coil.world.step();  // the runner's pace
    coil.RunTo(z);
    coil.world.Step();
    if (i >= 30) worst = std::max(worst, MaxStretch(*coil.rope, 1));
  }
  ASSERT_TRUE(AllFinite(*coil.rope));
  EXPECT_LT(coil.rope->lastStepSubsteps(), kSubsteps);
  // Links between the held particles are as long as the spots make them;
  // the loops themselves stay close to their length.
  EXPECT_LT(worst, 0.05f);
}

TEST(CoiledRope, ThrownItStepsInFullFromTheFirstStepLikeARopeThatWasNeverCheap) {
  // Two coils carried alike; at the throw the second is copied onto a third
  // rope whose solver knows no cheap step (a single substep's worth of
  // difference would show), and both fly on.
  Coil coil;
  float z = 0;
  for (int i = 0; i < 60; ++i) {
    z += 9 * coil.world.step();
    coil.RunTo(z);
    coil.world.Step();
  }
  ASSERT_LT(coil.rope->lastStepSubsteps(), kSubsteps);

  Coil reference;
  reference.RunTo(z);
  reference.world.Run(0.1f);  // its holders in place, as the coil's are
  for (int i = 0; i < 72; ++i) {
    reference.rope->SetParticle(i, coil.rope->positions()[i], coil.rope->velocities()[i]);
  }
  for (size_t b = 0; b < coil.bodies.size(); ++b) {
    reference.bodies[b]->transform().SetPosition(coil.bodies[b]->transform().position());
  }
  coil.Open();
  reference.Open();

  float apart = 0;
  for (int i = 0; i < 25; ++i) {
    z += 9 * coil.world.step();
    coil.RunTo(z);
    reference.RunTo(z);
    coil.world.Step();
    reference.world.Step();
    ASSERT_EQ(coil.rope->lastStepSubsteps(), kSubsteps) << "step " << i << " after the throw";
    for (int k = 0; k < 72; ++k) {
      apart =
          std::max(apart, glm::length(coil.rope->positions()[k] - reference.rope->positions()[k]));
    }
  }
  // Only the float copy of the coil's state separates them.
  EXPECT_LT(apart, 1e-3f);
}

// What keeps a rope on the full count, each from a coil that would be cheap.
struct FullCase {
  const char* name;
  void (*change)(Coil&);
};

const FullCase kFullCases[] = {
    {"a body following a particle (the rope carries it)",
     [](Coil& c) { c.bodies[3]->SetKinematic(false); }},
    {"a pin on a collider",
     [](Coil& c) {
       BoxCollider& box = c.world.MakeBox("Post", c.rope->positions()[20], Vec3(0.5f));
       auto batch = std::make_shared<PinBatch>();
       batch->AddConstraint({.particle = 20, .collider = box.handle(), .breakThreshold = INFINITY});
       batch->SetActiveConstraintCount(1);
       c.rope->pinConstraints().AddBatch(batch);
       c.rope->SetPinConstraintsDirty();
     }},
    {"a free end",
     [](Coil& c) { c.bodies.back()->GetComponent<RopeBodyLink>()->SetEnabled(false); }},
};

TEST(CoiledRope, ARopeThatCarriesOrSwingsFreeNeverStepsCheaply) {
  for (const FullCase& item : kFullCases) {
    SCOPED_TRACE(item.name);
    Coil coil;
    coil.world.Run(0.2f);
    ASSERT_LT(coil.rope->lastStepSubsteps(), kSubsteps);
    item.change(coil);
    coil.world.Step();
    EXPECT_EQ(coil.rope->lastStepSubsteps(), kSubsteps);
  }
  // Held too far apart: the loops are long enough to swing.
  Coil loose(12);
  loose.world.Run(0.2f);
  EXPECT_EQ(loose.rope->lastStepSubsteps(), kSubsteps);
}

}  // namespace
}  // namespace engine::rope_test
