// The whole start-up, from a fresh scene to the first stage built: type
// registration, the start scene's context view, the context's bindings and
// the start and stage-load sequences, templates read from disk.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_game.h"
#include "core/e_global.h"
#include "core/main_context_view.h"
#include "platform/resources/resources.h"

namespace {

void BM_StartUpToTheFirstStage(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<engine::Scene> game = bench_game::MakeGameScene();
    engine::Scene& scene = *game;
    auto& resources = scene.Module<engine::Resources>();
    auto start = resources.LoadTemplate("Scenes/Main");
    if (!start) {
      state.SkipWithError("no start scene");
      break;
    }
    engine::GameObject* root = resources.Instantiate(*start, nullptr);
    benchmark::DoNotOptimize(root);
    if (!scene.Find("Level_1F")) {
      state.SkipWithError("the first stage was not built");
      break;
    }
  }
}
BENCHMARK(BM_StartUpToTheFirstStage)->Unit(benchmark::kMicrosecond);

// A restart in a running game: the world destroyed and the stage rebuilt,
// then the frame that ends the old world (templates cached after the first).
void BM_StageRestart(benchmark::State& state) {
  std::unique_ptr<engine::Scene> game = bench_game::MakeGameScene();
  engine::Scene& scene = *game;
  auto& resources = scene.Module<engine::Resources>();
  resources.Instantiate("Scenes/Main", nullptr);
  auto dispatcher = MainContextView::Dispatcher();
  for (auto _ : state) {
    dispatcher->Dispatch(EGlobal::WorldDestroy);
    dispatcher->Dispatch(EGlobal::StageLoad);
    scene.Tick(1.0f / 60);
  }
}
BENCHMARK(BM_StageRestart)->Unit(benchmark::kMicrosecond);

}  // namespace
