// What sound costs a frame of the whole game:
//   GameFrameSound/0   a frame of the bot playing the first levels, no sound service;
//   GameFrameSound/1   the same with the sound service on a silent device;
//   GameFrameSound/2   the same on a real OpenAL device (its null driver,
//                      which mixes in real time into nothing).
// Each repetition builds a fresh game and plays the same 2400 frames (the
// run is the same frame for frame in all three), so the per-frame means
// compare; on a shared machine their noise is larger than the service, so
// its own work is measured apart as well:
//   SoundServiceFrame  the service's once-a-frame look at the game, in the
//                      middle of a swing (the swoosh playing on OpenAL and
//                      retuned each frame: its dearest frame);
//   SoundServiceDispatch  the service's share of one dispatch of a key it
//                      does not play for (the progress the level reports each
//                      frame), against the same dispatch unobserved.
// The counter "sounds" is the number of sounds played, to show the service
// was at work; "dispatches_per_frame" what the game dispatches a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/stage_runner.h"
#include "app/swipe_bot.h"
#include "bench_game.h"
#include "core/e_global.h"
#include "core/main_context_view.h"
#include "platform/audio/audio.h"
#include "services/sound_service.h"

namespace {

constexpr int kFrames = 2400;

void GameFrameSound(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  setenv("ALSOFT_DRIVERS", "null", 0);
  std::unique_ptr<engine::Scene> scene = bench_game::MakeGameScene();
  int sounds = 0;
  if (mode >= 1) {
    engine::Audio& audio = scene->Module<engine::Audio>();
    if (mode == 2) {
      auto device = engine::OpenAlDevice::Open(scene->log());
      if (!device) {
        state.SkipWithError("no OpenAL device");
        return;
      }
      audio.SetDevice(std::move(device));
    }
    audio.AddObserver([&sounds](std::string_view, const engine::PlayParams&) { ++sounds; });
    scene->SetModule(std::make_unique<SoundService>(*scene));
  }
  auto runner = std::make_unique<StageRunner>(*scene);
  auto bot = std::make_unique<SwipeBot>(*scene);
  if (!bench_game::StartOn(*scene, ELevels::Level_1F)) {
    state.SkipWithError("no start scene");
    return;
  }
  int dispatches = 0;
  const int counting = scene->Module<engine::ioc::DispatchObservers>().Add(
      [&dispatches](const engine::ioc::EventRecord&) { ++dispatches; });
  for (auto _ : state) scene->Tick(1.0f / 60);
  scene->Module<engine::ioc::DispatchObservers>().Remove(counting);
  state.counters["sounds"] = sounds;
  state.counters["dispatches_per_frame"] = double(dispatches) / kFrames;
  bot.reset();
  runner.reset();
  scene.reset();
}

BENCHMARK(GameFrameSound)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(kFrames)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

/// The bot's game on Level_3F, with sound on OpenAL (played until a
/// swing's swoosh plays, and a few frames into it) or without any.
struct Swinging {
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<StageRunner> runner;
  std::unique_ptr<SwipeBot> bot;
  SoundService* sound = nullptr;
  std::string error;

  explicit Swinging(bool withSound) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    scene = bench_game::MakeGameScene();
    bool swooshed = !withSound;
    if (withSound) {
      engine::Audio& audio = scene->Module<engine::Audio>();
      auto device = engine::OpenAlDevice::Open(scene->log());
      if (!device) {
        error = "no OpenAL device";
        return;
      }
      audio.SetDevice(std::move(device));
      audio.AddObserver([&swooshed](std::string_view name, const engine::PlayParams&) {
        if (name == "swoosh") swooshed = true;
      });
      sound = &scene->SetModule(std::make_unique<SoundService>(*scene));
    }
    runner = std::make_unique<StageRunner>(*scene);
    bot = std::make_unique<SwipeBot>(*scene);
    if (!bench_game::StartOn(*scene, ELevels::Level_3F)) {
      error = "no start scene";
      return;
    }
    int frames = 0;
    for (; frames < 2000 && (!swooshed || frames < 200); ++frames) scene->Tick(1.0f / 60);
    if (!swooshed) error = "no swing within 2000 frames";
    for (int i = 0; i < 10; ++i) scene->Tick(1.0f / 60);  // well into the swing
  }
  ~Swinging() {
    bot.reset();
    runner.reset();
    scene.reset();
  }
};

void SoundServiceFrame(benchmark::State& state) {
  Swinging game(true);
  if (!game.error.empty()) {
    state.SkipWithError(game.error.c_str());
    return;
  }
  for (auto _ : state) game.sound->EveryFrame();
}
BENCHMARK(SoundServiceFrame)->Unit(benchmark::kNanosecond);

/// /0 without the service, /1 with it.
void SoundServiceDispatch(benchmark::State& state) {
  Swinging game(state.range(0) == 1);
  if (!game.error.empty()) {
    state.SkipWithError(game.error.c_str());
    return;
  }
  engine::ioc::Dispatcher& dispatcher = *MainContextView::Dispatcher();
  for (auto _ : state) dispatcher.Dispatch(EGlobal::PlayerDistanceToFinishChange, 0.5f);
}
BENCHMARK(SoundServiceDispatch)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
