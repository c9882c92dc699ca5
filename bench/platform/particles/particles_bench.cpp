// Cost of the Particles phase for one system holding 500 live particles.
#include "platform/particles/particles.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60;  // seconds of game time
constexpr int kLive = 500;

ParticleSystemSettings Confetti() {
  ParticleSystemSettings s;
  s.simulationSpace = ParticleSimulationSpace::World;
  s.shape = ParticleShape::Hemisphere;
  s.startSpeed = Range(4, 9);
  s.startSize = Range(0.1f, 0.3f);
  s.gravityModifier = 1;
  s.angularVelocity = Range(-180, 180);
  s.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  s.sizeOverLifetime.keys = {{0, 1}, {1, 0.2f}};
  return s;
}

// 500 particles that outlive the measurement: only ageing and motion.
void BM_Update500Live(benchmark::State& state) {
  Scene scene;
  ParticleSystemSettings s = Confetti();
  s.rateOverTime = 0;
  s.startLifetime = 1e9f;
  s.bursts = {{0, kLive}};
  auto& fx = scene.CreateObject("fx").AddComponent<ParticleSystem>(s);
  auto& particles = scene.Module<Particles>();
  particles.Advance(kFrame);
  if (fx.particleCount() != kLive) state.SkipWithError("expected 500 live particles");
  for (auto _ : state) particles.Advance(kFrame);
  state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(BM_Update500Live);

// Steady state: 500 per second living 1 s, so about 500 live, with births
// and deaths every frame.
void BM_Update500Steady(benchmark::State& state) {
  Scene scene;
  ParticleSystemSettings s = Confetti();
  s.rateOverTime = kLive;
  s.startLifetime = 1;
  auto& fx = scene.CreateObject("fx").AddComponent<ParticleSystem>(s);
  auto& particles = scene.Module<Particles>();
  for (int i = 0; i < 120; ++i) particles.Advance(kFrame);
  state.counters["live"] = fx.particleCount();
  for (auto _ : state) particles.Advance(kFrame);
}
BENCHMARK(BM_Update500Steady);

// What a renderer pays each frame to read them.
void BM_Billboards500(benchmark::State& state) {
  Scene scene;
  ParticleSystemSettings s = Confetti();
  s.rateOverTime = 0;
  s.startLifetime = 1e9f;
  s.bursts = {{0, kLive}};
  auto& fx = scene.CreateObject("fx").AddComponent<ParticleSystem>(s);
  scene.Module<Particles>().Advance(kFrame);
  std::vector<ParticleBillboard> out;
  for (auto _ : state) {
    out.clear();
    fx.GetBillboards(out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Billboards500);

}  // namespace
}  // namespace engine
