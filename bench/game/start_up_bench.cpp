// The whole start-up, from a fresh scene to the first stage built: type
// registration, the start scene's context view, the context's bindings and
// the start and stage-load sequences, templates read from disk.
#include <benchmark/benchmark.h>

#include "app/game_types.h"
#include "core/e_global.h"
#include "core/main_context_view.h"
#include "platform/ioc/ioc.h"
#include "platform/publisher/publisher.h"
#include "platform/resources/resources.h"
#include "platform/settings/settings.h"

namespace {

void BM_StartUpToTheFirstStage(benchmark::State& state) {
  for (auto _ : state) {
    engine::Scene scene;
    scene.log().SetEchoToStderr(false);
    auto& types = scene.Module<engine::TypeRegistry>();
    RegisterGameTypes(types);
    RegisterGameAssetLoaders(scene.Module<engine::Resources>());
    scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>();
    scene.SetModule(
        std::make_unique<engine::Settings>(scene, std::make_unique<engine::MemorySettingsStore>()));
    auto& resources = scene.Module<engine::Resources>();
    resources.SetRoot(LASHLINE_BENCH_ASSETS);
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
  engine::Scene scene;
  scene.log().SetEchoToStderr(false);
  auto& types = scene.Module<engine::TypeRegistry>();
  RegisterGameTypes(types);
  RegisterGameAssetLoaders(scene.Module<engine::Resources>());
  scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>();
  auto& resources = scene.Module<engine::Resources>();
  resources.SetRoot(LASHLINE_BENCH_ASSETS);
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
