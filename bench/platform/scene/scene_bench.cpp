// Destroying an object with N children (Arg N): the children are made
// outside the timed part, then the object is destroyed and the frame's
// destroy flush run. The time should grow linearly with N (the complexity
// line says so); each run checks that every child really went.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/scene/scene.h"

namespace engine {
namespace {

void BM_DestroyObjectWithChildren(benchmark::State& state) {
  const int children = int(state.range(0));
  Scene scene;
  scene.log().SetEchoToStderr(false);
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = scene.objectCount();
    GameObject& parent = scene.CreateObject("parent");
    for (int i = 0; i < children; ++i) scene.CreateObject("child", &parent.transform());
    state.ResumeTiming();
    scene.Destroy(parent);
    scene.FlushDestroyed();
    state.PauseTiming();
    if (scene.objectCount() != before) {
      state.SkipWithError(
          ("objects left after the destroy: " + std::to_string(scene.objectCount() - before))
              .c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(children);
}
BENCHMARK(BM_DestroyObjectWithChildren)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Destroying N children of an object that stays, each destroyed on its own
// in one frame.
void BM_DestroyEachChild(benchmark::State& state) {
  const int children = int(state.range(0));
  Scene scene;
  scene.log().SetEchoToStderr(false);
  GameObject& parent = scene.CreateObject("parent");
  std::vector<GameObject*> made;
  for (auto _ : state) {
    state.PauseTiming();
    made.clear();
    for (int i = 0; i < children; ++i) {
      made.push_back(&scene.CreateObject("child", &parent.transform()));
    }
    state.ResumeTiming();
    for (GameObject* child : made) scene.Destroy(*child);
    scene.FlushDestroyed();
    state.PauseTiming();
    if (parent.transform().childCount() != 0) {
      state.SkipWithError("children left after the destroy");
      break;
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(children);
}
BENCHMARK(BM_DestroyEachChild)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace engine
