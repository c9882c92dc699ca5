// Rope costs and quality at the game's sizes: a 64-particle rope, the
// default substeps, the 0.02 s physics step (and the 1 % slow clock).
//
//   BM_RopeStepOverBar        one rope step, the rope draped over a bar (one
//                             collider, about a dozen particles touching)
//   BM_RopeStepWrappedPost    one rope step in the swing: the rope pinned
//                             round a post, the hand moving on its arc
//   BM_RopeStepCoiledRun      one rope step as the game runs a good part
//                             of the time: the whip (72 particles) coiled at
//                             a hand running along a course of boxes (the
//                             rope's cheap step: counter substeps)
// The step benchmarks count heap allocations per step (allocs/step; the goal
// is none once the rope has run).
//   BM_RopeSwingOneSecond     a second of free swinging; counter maxStretch
//                             is the largest stretch of any link (percent)
//                             after that second, peakStretch during it
//   BM_RopeGameSwing          the game's swing for a second; same counters,
//                             over links the rope itself keeps (at the
//                             default substeps and at the game's)
//   BM_RopeGameSwingSpread    the same from eight nearby hand positions: the
//                             median and worst of their peaks
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/rope/rope.h"
#include "support/allocation_count.h"

namespace engine {
namespace {

// Runs `step` for every benchmark iteration and reports allocations per step.
template <class F>
void TimeSteps(benchmark::State& state, F&& step) {
  step();  // the first step may size the working space
  long long before = bench_support::AllocationCount();
  for (auto _ : state) step();
  state.counters["allocs/step"] = double(bench_support::AllocationCount() - before) /
                                  double(std::max<int64_t>(1, state.iterations()));
}

struct Bench {
  explicit Bench(float timeScale = 1, float step = 0.02f,
                 int substeps = RopeSolverSettings{}.substeps) {
    scene.log().SetEchoToStderr(false);
    scene.time().SetTimeScale(timeScale);
    scene.time().SetFixedDeltaTime(step);
    RopeSolverSettings settings;
    settings.substeps = substeps;
    solver = &scene.CreateObject("Solver").AddComponent<RopeSolver>(settings);
    solver->SubscribeCollisions(
        [this](RopeSolver&, const RopeCollisionReport& r) { contacts = r.contacts.size(); });
  }
  Rope& MakeRope(Vec3 start, Vec3 direction, int particles = 64, float length = 10) {
    GameObject& object = scene.CreateObject("Rope", &solver->transform());
    object.transform().SetPosition(start);
    Vec3 up = std::abs(glm::normalize(direction).y) > 0.9f ? axis::kForward : axis::kUp;
    object.transform().SetRotation(LookRotation(direction, up));
    RopeSettings settings;
    settings.particleCount = particles;
    settings.length = length;
    return object.AddComponent<Rope>(settings);
  }
  Transform& Hold(Rope& rope, Vec3 at) {
    Transform& hand = scene.CreateObject("Hand").transform();
    hand.SetPosition(at);
    auto& attachment = rope.gameObject().AddComponent<ParticleAttachment>();
    attachment.SetParticleGroup({0});
    attachment.SetTarget(&hand);
    return hand;
  }
  void Frame() { scene.Tick(scene.time().fixedDeltaTime() / scene.time().timeScale()); }

  Scene scene;
  RopeSolver* solver = nullptr;
  size_t contacts = 0;
};

// Largest |length / rest - 1| over links [from, to).
float Stretch(const Rope& rope, int from = 0, int to = -1) {
  auto x = rope.positions();
  if (to < 0) to = rope.particleCount() - 1;
  float worst = 0;
  for (int i = from; i < to; ++i) {
    worst = std::max(worst, std::abs(glm::length(x[i + 1] - x[i]) / rope.linkLength() - 1));
  }
  return worst;
}

void BM_RopeStepOverBar(benchmark::State& state) {
  Bench b;
  GameObject& bar = b.scene.CreateObject("Bar");
  bar.transform().SetPosition(Vec3(0, 5, 0));
  auto& capsule = bar.AddComponent<CapsuleCollider>();
  capsule.SetDirection(2);
  capsule.SetRadius(0.2f);
  capsule.SetHeight(4);
  b.MakeRope(Vec3(-5, 5.3f, 0), axis::kRight);
  for (int i = 0; i < 150; ++i) b.Frame();  // draped and settled
  TimeSteps(state, [&] { b.solver->Step(0.02f); });
  state.counters["contacts"] = static_cast<double>(b.contacts);
}
BENCHMARK(BM_RopeStepOverBar)->Unit(benchmark::kMicrosecond);

// The swing as the game plays it: the rope's far part pinned round the
// anchor post, the hand swinging 65 degrees under it in a second.
struct GameSwing {
  explicit GameSwing(float timeScale = 1, float step = 0.02f,
                     int substeps = RopeSolverSettings{}.substeps, float handBack = 0)
      : b(timeScale, step, substeps) {
    post = &b.scene.CreateObject("Post").AddComponent<CapsuleCollider>();
    post->transform().SetPosition(anchor);
    post->SetRadius(0.2f);
    post->SetHeight(3);
    // Laid out from a little farther off than the hand will be, so the
    // rope between hand and post has some slack, as after a throw.
    Vec3 handStart(0, 1.8f, 9.9f + handBack);
    Vec3 towards = glm::normalize(anchor + Vec3(0, 0, -0.25f) - handStart);
    rope = &b.MakeRope(handStart - towards * 1.2f, towards);
    hand = &b.Hold(*rope, handStart - towards * 1.2f);
    // Pin the particles that reach the post, on its surface, as the game's
    // contact pinning would.
    for (int i = 0; i < 20; ++i) b.Frame();
    for (int k = 0; k < rope->particleCount(); ++k) {
      ShapeDistance d = PhysicsWorld::Distance(*post, rope->positions()[k]);
      if (d.distance - rope->radius() > 0.05f) continue;
      auto batch = std::make_shared<PinBatch>();
      batch->AddConstraint({.particle = k,
                            .collider = post->handle(),
                            .offset = post->transform().InverseTransformPoint(d.point),
                            .breakThreshold = INFINITY});
      batch->SetActiveConstraintCount(1);
      rope->pinConstraints().AddBatch(batch);
      if (firstPinned < 0) firstPinned = k;
    }
    rope->SetPinConstraintsDirty();
    hand->SetPosition(handStart);
    from = handStart - anchor;
  }
  void Frame() {
    t += b.scene.time().fixedDeltaTime();
    float phi = -65 * kDegToRad * std::min(float(t), 1.0f);
    hand->SetPosition(anchor + Vec3(0, from.y * std::cos(phi) - from.z * std::sin(phi),
                                    from.y * std::sin(phi) + from.z * std::cos(phi)));
    b.Frame();
  }

  const Vec3 anchor{0, 6, 12};
  Bench b;
  CapsuleCollider* post = nullptr;
  Rope* rope = nullptr;
  Transform* hand = nullptr;
  Vec3 from{0};
  int firstPinned = -1;
  double t = 0;
};

void BM_RopeStepWrappedPost(benchmark::State& state) {
  GameSwing swing;
  for (int i = 0; i < 10; ++i) swing.Frame();
  TimeSteps(state, [&] { swing.b.solver->Step(0.02f); });
  state.counters["contacts"] = static_cast<double>(swing.b.contacts);
}
BENCHMARK(BM_RopeStepWrappedPost)->Unit(benchmark::kMicrosecond);

// The whip as the game carries it through a run: held at the hand by its
// first two particles, every eighth particle and the end on a kinematic body
// that rides a spot by the hand, so the rope hangs in loops; the hand runs at
// 9 units/s along platforms with walls beside them.
void BM_RopeStepCoiledRun(benchmark::State& state) {
  Bench b;
  for (int i = 0; i < 40; ++i) {
    GameObject& platform = b.scene.CreateObject("Platform");
    platform.transform().SetPosition(Vec3(0, -0.25f, 2.5f + 5 * i));
    platform.AddComponent<BoxCollider>().SetSize(Vec3(6, 0.5f, 5));
    GameObject& wall = b.scene.CreateObject("Wall");
    wall.transform().SetPosition(Vec3(3.5f, 2, 2.5f + 5 * i));
    wall.AddComponent<BoxCollider>().SetSize(Vec3(1, 4, 4));
  }
  Rope& rope = b.MakeRope(Vec3(0, 1.5f, 1), axis::kForward, 72, 18);
  Transform& hand = b.Hold(rope, Vec3(0, 1.5f, 1));
  rope.gameObject().GetComponent<ParticleAttachment>()->SetParticleGroup({0, 1});
  for (int k = 8; k <= 72; k += 8) {
    GameObject& spot = b.scene.CreateObject("Close", &hand);
    spot.transform().SetLocalPosition(Vec3(k % 16 ? 0.3f : -0.3f, -0.4f, 0.02f * k));
    auto& body = spot.AddComponent<Rigidbody>();
    body.SetKinematic(true);
    body.SetUseGravity(false);
    auto& link = spot.AddComponent<RopeBodyLink>();
    link.SetRope(&rope);
    link.SetParticle(std::min(k, 71));
  }
  float z = 1;
  auto runTo = [&] {
    z = z > 180 ? 1 : z + 9 * 0.02f;
    hand.SetPosition(Vec3(0, 1.5f, z));
  };
  for (int i = 0; i < 100; ++i) {  // coiled and running
    runTo();
    b.Frame();
  }
  TimeSteps(state, [&] {
    runTo();
    b.solver->Step(0.02f);
  });
  state.counters["contacts"] = static_cast<double>(b.contacts);
  // The coil carries nothing, so it takes the rope's cheap step; a count
  // equal to the solver's means the set-up no longer coils the rope.
  state.counters["substeps"] = rope.lastStepSubsteps();
  if (rope.lastStepSubsteps() >= b.solver->settings().substeps) {
    state.SkipWithError("the whip is not coiled: its steps take the full substeps");
  }
}
BENCHMARK(BM_RopeStepCoiledRun)->Unit(benchmark::kMicrosecond);

void BM_RopeSwingOneSecond(benchmark::State& state) {
  const bool slow = state.range(0) != 0;
  float after = 0, peak = 0;
  for (auto _ : state) {
    Bench b(slow ? 0.01f : 1, slow ? 0.0002f : 0.02f);
    // Held at one end, released level: it falls and swings down.
    Rope& rope = b.MakeRope(Vec3(0, 10, 0), axis::kRight);
    b.Hold(rope, Vec3(0, 10, 0));
    peak = 0;
    int steps = slow ? 5000 : 50;
    for (int i = 0; i < steps; ++i) {
      b.Frame();
      peak = std::max(peak, Stretch(rope));
    }
    after = Stretch(rope);
  }
  state.counters["maxStretch%"] = after * 100;
  state.counters["peakStretch%"] = peak * 100;
}
BENCHMARK(BM_RopeSwingOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RopeGameSwing(benchmark::State& state) {
  const bool slow = state.range(0) != 0;
  float after = 0, peak = 0;
  for (auto _ : state) {
    GameSwing swing(slow ? 0.01f : 1, slow ? 0.0002f : 0.02f, int(state.range(1)));
    peak = 0;
    int steps = slow ? 5000 : 50;
    for (int i = 0; i < steps; ++i) {
      swing.Frame();
      peak = std::max(peak, Stretch(*swing.rope, 0, swing.firstPinned));
    }
    after = Stretch(*swing.rope, 0, swing.firstPinned);
  }
  state.counters["maxStretch%"] = after * 100;
  state.counters["peakStretch%"] = peak * 100;
}
BENCHMARK(BM_RopeGameSwing)
    ->ArgNames({"slow", "substeps"})
    ->Args({0, 10})
    ->Args({0, 5})
    ->Args({1, 10})
    ->Args({1, 5})
    ->Unit(benchmark::kMillisecond);

// The peak of one swing hangs on a single moment (the span from the hand to
// the first pin drawing taut), and a change of rounding alone moves it by a
// factor of three. The same swing from eight hand positions up to 2.5 cm
// apart: the median and the worst of their peaks, and the worst stretch
// after the second.
void BM_RopeGameSwingSpread(benchmark::State& state) {
  const bool slow = state.range(0) != 0;
  constexpr float kHandBack[] = {0, 0.003f, 0.007f, 0.01f, 0.013f, 0.017f, 0.02f, 0.025f};
  std::vector<float> peaks;
  float worstAfter = 0;
  for (auto _ : state) {
    peaks.clear();
    worstAfter = 0;
    for (float back : kHandBack) {
      GameSwing swing(slow ? 0.01f : 1, slow ? 0.0002f : 0.02f, int(state.range(1)), back);
      float peak = 0;
      int steps = slow ? 5000 : 50;
      for (int i = 0; i < steps; ++i) {
        swing.Frame();
        peak = std::max(peak, Stretch(*swing.rope, 0, swing.firstPinned));
      }
      peaks.push_back(peak);
      worstAfter = std::max(worstAfter, Stretch(*swing.rope, 0, swing.firstPinned));
    }
  }
  std::sort(peaks.begin(), peaks.end());
  state.counters["maxStretch%"] = worstAfter * 100;
  state.counters["medianPeak%"] = (peaks[3] + peaks[4]) / 2 * 100;
  state.counters["worstPeak%"] = peaks.back() * 100;
}
BENCHMARK(BM_RopeGameSwingSpread)
    ->ArgNames({"slow", "substeps"})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
