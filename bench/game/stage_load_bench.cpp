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

#include "bench_game.h"
#include "core/e_global.h"
#include "core/main_context_view.h"
#include "platform/resources/resources.h"

namespace {

struct StagedGame {
  std::unique_ptr<engine::Scene> scene;
  std::string name, error;

  StagedGame() {
    scene = bench_game::MakeGameScene();
    const bench_game::Level largest = bench_game::LargestLevel(*scene);
    name = largest.name + ", " + std::to_string(largest.objects) + " objects";
    if (!bench_game::StartOn(*scene, largest.level)) {
      error = "no start scene";
      return;
    }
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
