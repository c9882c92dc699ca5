// One frame of the largest level, as the player sees it: the game started
// with that level forced, the run started with a swipe up and a second and
// a half of it played (the runner shot looking down the course), then
//   LargestLevelBuildAndSubmit   CPU time of the main thread to build and
//                                submit one frame (Render + glFlush; the GL
//                                finishes outside the measured time),
//   LargestLevelFrame            a whole game frame: Tick (physics, rope,
//                                animation, camera brain) plus the render,
// with draw calls, meshes drawn and culled per frame as counters. The
// largest level is the template with the most objects. A run that ends
// (the character dead or dancing) is started again outside the measured
// time, so every measured frame is one of a run in progress.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_game.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace {

struct LargestLevel {
  std::unique_ptr<engine::HeadlessContext> context;
  std::unique_ptr<engine::Renderer> renderer;
  std::unique_ptr<engine::Scene> scene;
  std::string name, error;

  LargestLevel() {
    auto madeContext = engine::HeadlessContext::Create({540, 960, 4});
    if (!madeContext) {
      error = madeContext.error();
      return;
    }
    context = std::move(madeContext).value();
    engine::RendererSettings settings;
    settings.assetsRoot = LASHLINE_BENCH_ASSETS;
    auto started = engine::Renderer::Create(settings);
    if (!started) {
      error = started.error();
      return;
    }
    renderer = std::move(started).value();

    scene = bench_game::MakeGameScene();
    const bench_game::Level largest = bench_game::LargestLevel(*scene);
    name = largest.name;
    if (!bench_game::StartOn(*scene, largest.level)) {
      error = "no start scene";
      renderer.reset();
      return;
    }
    // The first swipe up starts the run; a second later the runner shot
    // looks down the course, which is the view most frames show.
    scene->Tick(1.0f / 60);
    scene->Module<engine::Input>().QueueSwipe(0, engine::SwipeDirection::Up);
    for (int i = 0; i < 90; ++i) scene->Tick(1.0f / 60);
    error = bench_game::NotRunning(*scene);
    if (!error.empty()) {
      renderer.reset();
      return;
    }
    // The first frames compile the shaders and fill the mesh buffers; a
    // frame of play is what is measured.
    for (int i = 0; i < 3; ++i) {
      renderer->Render(*scene, context->width(), context->height());
      glFinish();
    }
  }
};

std::unique_ptr<LargestLevel>& SharedSlot() {
  static std::unique_ptr<LargestLevel> level;
  return level;
}

LargestLevel& Shared() {
  auto& level = SharedSlot();
  if (!level) level = std::make_unique<LargestLevel>();
  return *level;
}

// The scene goes before its renderer and context (member order), then the
// level is set up afresh.
LargestLevel& Restarted() {
  SharedSlot().reset();
  return Shared();
}

void Report(benchmark::State& state, const LargestLevel& l) {
  const engine::RenderStats& stats = l.renderer->stats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["meshes_drawn"] = stats.meshesDrawn;
  state.counters["meshes_culled"] = stats.meshesCulled;
  state.SetLabel(l.name);
}

void LargestLevelBuildAndSubmit(benchmark::State& state) {
  LargestLevel& l = Shared();
  if (!l.renderer) {
    state.SkipWithError(l.error.c_str());
    return;
  }
  l.context->MakeCurrent();
  for (auto _ : state) {
    l.renderer->Render(*l.scene, l.context->width(), l.context->height());
    glFlush();
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  Report(state, l);
  SharedSlot().reset();  // the next benchmark's scene is the only one
}
BENCHMARK(LargestLevelBuildAndSubmit)->Unit(benchmark::kMicrosecond);

void LargestLevelFrame(benchmark::State& state) {
  LargestLevel& l = Shared();
  if (!l.renderer) {
    state.SkipWithError(l.error.c_str());
    return;
  }
  LargestLevel* level = &l;
  level->context->MakeCurrent();
  int64_t restarts = 0;
  for (auto _ : state) {
    level->scene->Tick(1.0f / 60);
    level->renderer->Render(*level->scene, level->context->width(), level->context->height());
    glFlush();
    state.PauseTiming();
    glFinish();
    if (!bench_game::NotRunning(*level->scene).empty()) {
      level = &Restarted();
      ++restarts;
      if (!level->renderer) {
        state.SkipWithError(("the run could not be started again: " + level->error).c_str());
        break;
      }
      level->context->MakeCurrent();
    }
    state.ResumeTiming();
  }
  state.counters["restarts"] = double(restarts);
  Report(state, *level);
  SharedSlot().reset();
}
BENCHMARK(LargestLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
