// The stage load of the largest level: EGlobal::StageLoad's thirteen steps
// in one dispatch (model dictionary, world, effects, level count and
// choice, the level, the character, its controller, the rope solver and
// rope, the camera rig's targets, the display and the swipe hint), in a
// game started with that level forced. Each iteration first removes the
// previous stage (WorldDestroy and the frame that ends it, not timed).
//   LargestLevelStageLoad      templates already parsed (every load after
//                              the first, as in play)
//   LargestLevelStageLoadCold  the template cache emptied before each load,
//                              so the JSON of every template is read and
//                              parsed again (the first load of a session)
// The counter objects_built is the number of scene objects one load adds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/game_types.h"
#include "core/e_global.h"
#include "core/main_context_view.h"
#include "platform/publisher/publisher.h"
#include "platform/resources/resources.h"
#include "platform/settings/settings.h"

namespace {

struct StagedGame {
  std::unique_ptr<engine::Scene> scene;
  std::string name, error;

  StagedGame() {
    scene = std::make_unique<engine::Scene>();
    scene->log().SetEchoToStderr(false);
    engine::TypeRegistry& types = scene->Module<engine::TypeRegistry>();
    RegisterGameTypes(types);
    scene->Module<Quillfen::SorbSDK::QuillfenSDKStartup>();
    scene->SetModule(std::make_unique<engine::Settings>(
        *scene, std::make_unique<engine::MemorySettingsStore>()));
    engine::Resources& resources = scene->Module<engine::Resources>();
    resources.SetRoot(LASHLINE_BENCH_ASSETS);
    RegisterGameAssetLoaders(resources);

    // The largest level: the template with the most objects.
    const engine::EnumInfo* levels = types.FindEnum("ELevels");
    size_t most = 0;
    int32_t chosen = 0;
    for (const auto& [member, value] : levels->members) {
      const std::string path = "Prefabs/Levels/" + member;
      auto level = resources.Exists(path) ? resources.LoadTemplate(path) : nullptr;
      if (level && level->objectCount() > most) {
        most = level->objectCount();
        chosen = value;
        name = member + ", " + std::to_string(most) + " objects";
      }
    }
    engine::GameObject* root = nullptr;
    {
      engine::Scene::Construction holdBack(*scene);
      root = resources.Instantiate("Scenes/Main", nullptr);
    }
    auto* view = root ? root->GetComponent<MainContextView>() : nullptr;
    if (!view) {
      error = "no start scene";
      return;
    }
    view->debug = true;
    view->level = static_cast<ELevels>(chosen);
    scene->Awaken(*root);
    if (!scene->Find("Player_stickman")) error = "the first stage has no character";
  }

  void RemoveStage() {
    MainContextView::Dispatcher()->Dispatch(EGlobal::WorldDestroy);
    scene->Tick(1.0f / 60);
  }
};

void Load(benchmark::State& state, bool cold) {
  StagedGame game;
  if (!game.error.empty()) {
    state.SkipWithError(game.error.c_str());
    return;
  }
  auto dispatcher = MainContextView::Dispatcher();
  size_t built = 0;
  for (auto _ : state) {
    state.PauseTiming();
    game.RemoveStage();
    if (cold) game.scene->Module<engine::Resources>().ClearCache();
    const size_t before = game.scene->objectCount();
    state.ResumeTiming();
    dispatcher->Dispatch(EGlobal::StageLoad);
    state.PauseTiming();
    built = game.scene->objectCount() - before;
    state.ResumeTiming();
  }
  state.counters["objects_built"] = static_cast<double>(built);
  state.SetLabel(game.name);
}

void LargestLevelStageLoad(benchmark::State& state) {
  Load(state, false);
}
void LargestLevelStageLoadCold(benchmark::State& state) {
  Load(state, true);
}
BENCHMARK(LargestLevelStageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(LargestLevelStageLoadCold)->Unit(benchmark::kMillisecond);

}  // namespace
