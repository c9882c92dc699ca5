// Cost of filming: one frame of a rig of seven damped shots on a moving
// runner (every shot on, so all seven move), with a blend in progress.
#include <benchmark/benchmark.h>

#include "platform/cameras/cameras.h"

namespace engine {
namespace {

void SevenShotsAndABlend(benchmark::State& state) {
  Scene scene;
  scene.log().SetEchoToStderr(false);
  GameObject& eye = scene.CreateObject("Main Camera");
  eye.AddComponent<Camera>();
  CameraBrain& brain = eye.AddComponent<CameraBrain>();
  brain.defaultBlendTime = 1e9f;  // blending the whole run
  Transform& runner = scene.CreateObject("Runner").transform();
  for (int i = 0; i < 7; ++i) {
    VirtualCamera& shot = scene.CreateObject("Shot").AddComponent<VirtualCamera>();
    shot.follow = &runner;
    shot.lookAt = &runner;
    shot.priority = i == 0 ? 10 : 20;
  }
  float z = 0;
  for (auto _ : state) {
    z += 0.15f;
    runner.SetPositionAndRotation({0, 0, z}, Euler(0, z, 0));
    scene.Tick(1.0f / 60);
    benchmark::DoNotOptimize(eye.transform().position());
  }
}
BENCHMARK(SevenShotsAndABlend)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
