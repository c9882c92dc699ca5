// The touch tracker's per-frame step with one finger held and a listener on
// every per-finger event: what the game pays each frame while a finger is down.
#include <benchmark/benchmark.h>

#include "input/touch/touch_manager.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"

namespace {

using QuillfenTools::TouchInput::FingerTouch;
using QuillfenTools::TouchInput::TouchManager;
using QuillfenTools::TouchInput::TouchManagerSettings;

void BM_TouchManagerHeldFinger(benchmark::State& state) {
  engine::Scene scene;
  auto& input = scene.Module<engine::Input>();
  TouchManagerSettings settings;
  settings.useMoveType = true;
  TouchManager tracker(settings, input);
  tracker.ActivateMoveTypes();
  long held = 0, heldCalls = 0;
  tracker.OnTouchDown.Add([&](FingerTouch&) {});
  tracker.OnTouchHeld.Add([&](FingerTouch& f) {
    held += static_cast<long>(f.ScreenPosition.x);
    ++heldCalls;
  });
  tracker.OnTouchUp.Add([&](FingerTouch&) {});
  tracker.OnTap.Add([&](FingerTouch&) {});
  input.Queue(0, {0, engine::TouchPhase::Began, engine::Vec2(540, 960)});
  scene.Tick(1 / 60.0f);
  tracker.UpdateTouch();
  for (auto _ : state) {
    input.Poll();
    tracker.UpdateTouch();
  }
  benchmark::DoNotOptimize(held);
  if (heldCalls < static_cast<long>(state.iterations()))
    state.SkipWithError("the finger was not held in every measured step");
}
BENCHMARK(BM_TouchManagerHeldFinger);

}  // namespace
