// Cost of the Tweens phase: 1,000 running tweens advanced by one frame.
#include "platform/tween/tween.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace engine {
namespace {

constexpr int kTweens = 1000;
constexpr float kFrame = 1.0f / 60;  // seconds of game time
constexpr float kLongTime = 1e6f;    // seconds: no tween ends while measured

void BM_AdvanceMoves(benchmark::State& state) {
  Scene scene;
  auto& tweens = scene.Module<Tweens>();
  for (int i = 0; i < kTweens; ++i) {
    Transform& t = scene.CreateObject("mover").transform();
    tweens.Move(t, Vec3(float(i), 1, 2), kLongTime);
  }
  for (auto _ : state) tweens.Advance(kFrame);
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_AdvanceMoves);

// The kinds the game uses, a quarter each: moves under a parent, pivot
// rotations, Catmull-Rom paths of 4 points at resolution 10, float tweens.
void BM_AdvanceMixed(benchmark::State& state) {
  Scene scene;
  auto& tweens = scene.Module<Tweens>();
  Transform& parent = scene.CreateObject("world").transform();
  std::vector<float> values(kTweens / 4, 0);
  for (int i = 0; i < kTweens / 4; ++i) {
    Transform& a = scene.CreateObject("a", &parent).transform();
    Transform& b = scene.CreateObject("b", &parent).transform();
    Transform& c = scene.CreateObject("c", &parent).transform();
    tweens.Move(a, Vec3(float(i), 1, 2), kLongTime).SetEase(Ease::Linear);
    tweens.LocalRotate(b, Vec3(-65, 0, 0), kLongTime).SetEase(Ease::Linear);
    tweens.Path(c, {{1, 2, 3}, {2, 3, 1}, {4, 1, 0}, {5, 5, 5}}, kLongTime);
    float* v = &values[i];
    tweens.Float([v] { return *v; }, [v](float x) { *v = x; }, 1, kLongTime).SetLink(a);
  }
  tweens.Advance(kFrame);  // start them all: starting values and path samples
  for (auto _ : state) tweens.Advance(kFrame);
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_AdvanceMixed);

}  // namespace
}  // namespace engine
