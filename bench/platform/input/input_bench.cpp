// The platform's touch poll: the steady state (fingers held, nothing queued)
// must not allocate; a frame with queued reports frees its queue node.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/input/input.h"
#include "support/allocation_count.h"

namespace {

// Averages the allocations since `before` over the iterations, so it belongs after the loop, when
// the iteration count is final: 500 allocations in 1000 iterations show as 0.5.
void CountAllocations(benchmark::State& state, long long before) {
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench_support::AllocationCount() - before) /
                         static_cast<double>(state.iterations()));
}

void BM_PollTwoHeldFingers(benchmark::State& state) {
  engine::Scene scene;
  auto& input = scene.Module<engine::Input>();
  input.Queue(0, {0, engine::TouchPhase::Began, engine::Vec2(100, 100)});
  input.Queue(0, {1, engine::TouchPhase::Began, engine::Vec2(300, 300)});
  input.Poll();
  // Both polls run before the count is read, so whatever taking in the two Began reports allocates
  // stays out of the figure.
  input.Poll();
  const long long before = bench_support::AllocationCount();
  for (auto _ : state) {
    input.Poll();
    benchmark::DoNotOptimize(input.touches().data());
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_PollTwoHeldFingers);

void BM_PollAMovingFinger(benchmark::State& state) {
  engine::Scene scene;
  auto& input = scene.Module<engine::Input>();
  input.Queue(0, {0, engine::TouchPhase::Began, engine::Vec2(100, 100)});
  input.Poll();
  float x = 100;
  const long long before = bench_support::AllocationCount();
  for (auto _ : state) {
    x += 1;
    // Queued inside the loop, so the counter covers the cost of queueing as well as of polling;
    // the first measured report is at x = 101.
    input.Queue(0, {0, engine::TouchPhase::Moved, engine::Vec2(x, 100)});
    input.Poll();
    benchmark::DoNotOptimize(input.touches().data());
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_PollAMovingFinger);

void BM_ParseScript(benchmark::State& state) {
  std::string text = R"({"screen":{"width":1080,"height":1920,"dpi":320},"events":[)";
  for (int i = 0; i < state.range(0); ++i) {
    // Swipes are ten frames apart: i = 0, 1, 2 give frames 0, 10, 20, and an argument of 1000 ends
    // at 9990.
    const int f = i * 10;
    if (i) text += ",";
    text += R"({"frame":)" + std::to_string(f) + R"(,"swipe":"up"})";
  }
  text += "]}";
  for (auto _ : state) {
    // The script dies with each iteration, so freeing it is timed along with the parse.
    auto script = engine::TouchScript::Parse(text, "bench.json");
    benchmark::DoNotOptimize(script.value().entries().data());
  }
  // An item is one event, not one script.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseScript)->Arg(1000);

}  // namespace
