// The character's hot paths:
//   CharacterRunningFrame   one game frame of the first level while the
//                           character runs: drive, rope (72 particles, coiled
//                           at the swinging hand), animator, with the whole
//                           stage around it (no rendering);
//   RopePinningReport       the rope view turning a report in which all 72
//                           particles touch a post into pins, and dropping
//                           them again: the worst physics step of a throw;
//   HitEffect               placing one hit effect in the world and removing it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_game.h"
#include "character/character_view.h"
#include "character/rope/cord_rope_view.h"
#include "core/e_global.h"
#include "core/ivfx_service.h"
#include "core/main_context_view.h"
#include "platform/physics/physics.h"
#include "platform/resources/resources.h"
#include "platform/rope/rope.h"

namespace {

/// The game started on Level_1F with the run begun.
struct RunningGame {
  std::unique_ptr<engine::Scene> scene = bench_game::MakeGameScene();
  CharacterView* character = nullptr;

  RunningGame() {
    if (!bench_game::StartOn(*scene, ELevels::Level_1F)) return;
    engine::GameObject* found = scene->Find("Player_stickman");
    if (!found) return;
    character = found->GetComponent<CharacterView>();
    MainContextView::Dispatcher()->Dispatch(EGlobal::Start);
  }
};

void CharacterRunningFrame(benchmark::State& state) {
  auto game = std::make_unique<RunningGame>();
  if (!game->character) {
    state.SkipWithError("no character on the stage");
    return;
  }
  game->scene->Tick(1.0f / 60);
  if (const std::string why = bench_game::NotRunning(*game->scene); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  int frames = 0;
  for (auto _ : state) {
    // The first platform lasts about 3.5 s at full speed: start again before the gap.
    if (++frames == 180) {
      state.PauseTiming();
      game.reset();
      game = std::make_unique<RunningGame>();
      frames = 0;
      state.ResumeTiming();
    }
    game->scene->Tick(1.0f / 60);
  }
}
BENCHMARK(CharacterRunningFrame)->Unit(benchmark::kMicrosecond);

void RopePinningReport(benchmark::State& state) {
  RunningGame game;
  if (!game.character) {
    state.SkipWithError("no character on the stage");
    return;
  }
  CordRopeView& view = *game.character->ropeView;
  engine::GameObject& post = game.scene->CreateObject("Post");
  post.transform().SetPosition(engine::Vec3(0, 8, 20));
  auto& collider = post.AddComponent<engine::CapsuleCollider>();
  std::vector<engine::RopeContact> contacts;
  const auto solverIndices = view.rope->solverIndices();
  for (int32_t index : solverIndices)
    contacts.push_back({0, engine::Vec4(0, 8, 20, 0), index, collider.handle()});
  engine::RopeSolver& solver = *view.rope->solver();
  view.isInteraclable = true;
  for (auto _ : state) {
    view.Attache(solver, engine::RopeCollisionReport{contacts});
    view.DeAttache();
  }
  if (view.rope->pinConstraints().batchCount() != 0)
    state.SkipWithError("released pins stayed on the rope");
  state.counters["contacts"] = static_cast<double>(contacts.size());
}
BENCHMARK(RopePinningReport)->Unit(benchmark::kMicrosecond);

void HitEffect(benchmark::State& state) {
  RunningGame game;
  auto* context = MainContextView::instance ? MainContextView::instance->context() : nullptr;
  if (!game.character || !context) {
    state.SkipWithError("no stage");
    return;
  }
  auto vfx = context->injectionBinder().Get<IVFXService>();
  for (auto _ : state) {
    engine::GameObject* effect =
        vfx->CreateParticle(EParticlesMain::Hit_FX, engine::Vec3(0, 5, 10), engine::Vec3(2));
    game.scene->Destroy(*effect);
    game.scene->FlushDestroyed();
  }
}
BENCHMARK(HitEffect)->Unit(benchmark::kMicrosecond);

}  // namespace
