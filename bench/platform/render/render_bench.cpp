// Cost of one frame of a course-sized scene: 400 objects (platforms in
// three colours with colliders, rounder pieces), a rope, a contact shadow,
// a puff of particles and a HUD.
//   BuildAndSubmitFrame  CPU time of the main thread to build and submit a
//                        frame (Render + glFlush); the figure for the budget.
//   FrameToPixels        the whole frame until the GL is done (glFinish), on
//                        whatever GL is there (llvmpipe on CI).
//   BuildFrameLookingAway  the same 400 objects with the camera turned away:
//                        walking, culling and the HUD without the driver's
//                        vertex work, i.e. the renderer's own share.
// Both report draw calls per frame as a counter.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/rope/rope.h"

namespace engine {
namespace {

struct Fixture {
  std::unique_ptr<HeadlessContext> context;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Scene> scene;
  std::string error;

  Fixture() {
    auto madeContext = HeadlessContext::Create({540, 960, 4});
    if (!madeContext) {
      error = madeContext.error();
      return;
    }
    context = std::move(madeContext).value();
    RendererSettings settings;
    const char* assets = std::getenv("LASHLINE_ASSETS");
    settings.assetsRoot = assets && *assets ? assets : LASHLINE_BENCH_ASSETS;
    if (auto started = Renderer::Create(settings)) {
      renderer = std::move(started).value();
    } else {
      error = started.error();
    }
    scene = std::make_unique<Scene>();
    scene->log().SetEchoToStderr(false);
    BuildCourse(*scene);
    if (!renderer) return;
    // The first frames compile the shaders and fill the buffers; measure play.
    for (int i = 0; i < 3; ++i) {
      renderer->Render(*scene, context->width(), context->height());
      glFinish();
    }
  }

  static void BuildCourse(Scene& scene) {
    GameObject& camera = scene.CreateObject("Main Camera");
    camera.SetTag(std::string(Camera::kMainCameraTag));
    camera.transform().SetPosition({0, 6, -10});
    camera.transform().LookAt({0, 1, 12});
    camera.AddComponent<Camera>();
    GameObject& sun = scene.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 30, 0});
    sun.AddComponent<DirectionalLight>();
    const Color colours[] = {
        {1, 0.45f, 0.2f, 1}, {0.2f, 0.75f, 0.95f, 1}, {0.55f, 0.85f, 0.25f, 1}};
    const PrimitiveMesh kinds[] = {PrimitiveMesh::Box,     PrimitiveMesh::Box,
                                   PrimitiveMesh::Box,     PrimitiveMesh::Sphere,
                                   PrimitiveMesh::Capsule, PrimitiveMesh::Cylinder};
    for (int i = 0; i < 398; ++i) {
      GameObject& o = scene.CreateObject("Piece");
      const float side = (i % 4) * 3.0f - 4.5f;
      const int row = i / 4;  // four pieces side by side
      o.transform().SetPosition({side, (i % 6) * 0.5f - 0.5f, row * 2.5f});
      o.transform().SetLocalScale({2.5f, 1, 2});
      MeshRenderer& m = o.AddComponent<MeshRenderer>();
      m.mesh = kinds[i % 6];
      m.baseColor = colours[i % 3];
      if (m.mesh == PrimitiveMesh::Box) o.AddComponent<BoxCollider>();
    }
    GameObject& runner = scene.CreateObject("Runner");
    runner.transform().SetPosition({1.5f, 2, 0});  // above a box
    runner.AddComponent<ContactShadow>();
    GameObject& solver = scene.CreateObject("Solver");
    solver.AddComponent<RopeSolver>();
    GameObject& rope = scene.CreateObject("Rope", &solver.transform());
    rope.transform().SetPosition({0, 4, 4});
    rope.AddComponent<Rope>();
    rope.AddComponent<RopeRenderer>();
    ParticleSystemSettings puff;
    puff.bursts = {{0, 40}};
    puff.rateOverTime = 0;
    puff.startSize = Range(0.3f);
    GameObject& dust = scene.CreateObject("Dust");
    dust.transform().SetPosition({0, 1, 6});
    dust.AddComponent<ParticleSystem>(puff);
    scene.Tick(0.1f);
  }

  void Hud() {
    Overlay& overlay = scene->Module<Overlay>();
    overlay.DrawRect({40, 860, 460, 60}, {1, 1, 1, 0.85f}, 30);
    overlay.DrawRect({60, 820, 420, 16}, {0.2f, 0.8f, 0.3f, 1}, 8);
    overlay.DrawText("LEVEL 12", {270, 905}, 36, {0.1f, 0.1f, 0.15f, 1}, TextAlign::Center);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Frame(benchmark::State& state, bool finish, bool lookAway = false) {
  Fixture& f = Shared();
  if (!f.renderer) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  f.context->MakeCurrent();
  Transform& eye = Camera::main(*f.scene)->transform();
  eye.LookAt(eye.position() + Vec3(0, 0, lookAway ? -1 : 1));
  f.Hud();
  for (auto _ : state) {
    f.renderer->Render(*f.scene, f.context->width(), f.context->height());
    if (finish) {
      glFinish();
    } else {
      glFlush();
      // Let the GL catch up outside the measured time, so frames do not pile up.
      state.PauseTiming();
      glFinish();
      state.ResumeTiming();
    }
  }
  glFinish();
  state.counters["draw_calls"] = f.renderer->stats().drawCalls;
  const RenderStats& stats = f.renderer->stats();
  state.counters["meshes_drawn"] = stats.meshesDrawn;
  state.counters["ropes"] = stats.ropesDrawn;
  state.counters["shadows"] = stats.shadowsDrawn;
  state.counters["particles"] = stats.particlesDrawn;
}

void BuildFrameLookingAway(benchmark::State& state) {
  Frame(state, false, true);
}

void BuildAndSubmitFrame(benchmark::State& state) {
  Frame(state, false);
}
void FrameToPixels(benchmark::State& state) {
  Frame(state, true);
}

BENCHMARK(BuildAndSubmitFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameToPixels)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BuildFrameLookingAway)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
