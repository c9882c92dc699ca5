// Dispatch costs of the framework: one key with ten listeners, and one key
// bound to a sequence of thirteen commands (the length of a stage load).
#include <benchmark/benchmark.h>

#include <array>

#include "platform/ioc/ioc.h"

namespace {

// Times Dispatcher::Dispatch along its two routes: Ping calls listeners added to the dispatcher
// itself, while Sequence reaches commands through the CommandBinder attached to it. Both report
// items processed per listener or command, not per dispatch.
enum class BenchKey : int32_t { Ping = 0, Sequence = 1 };

struct Listener {
  int64_t calls = 0;
  void On() { ++calls; }
};

void BM_DispatchToTenListeners(benchmark::State& state) {
  engine::ioc::Dispatcher dispatcher;
  std::array<Listener, 10> listeners;
  // The loop variable must be a reference, since the address registered has to be that of the
  // array element.
  for (auto& l : listeners) dispatcher.AddListener(BenchKey::Ping, &l, &Listener::On);
  for (auto _ : state) dispatcher.Dispatch(BenchKey::Ping);
  benchmark::DoNotOptimize(listeners[9].calls);
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_DispatchToTenListeners);

int64_t gSteps = 0;

// Inject has to run before Execute, which dereferences the record stored there.
struct Step : engine::ioc::Command {
  void Inject(engine::ioc::Injector& injector) override { record = injector.eventRecord(); }
  void Execute() override { gSteps += record->payload().has_value() ? 2 : 1; }
  std::shared_ptr<engine::ioc::EventRecord> record;
};

void BM_SequenceOfThirteenCommands(benchmark::State& state) {
  engine::Scene scene;
  engine::ioc::Injector injector(scene);
  engine::ioc::CommandBinder binder(injector);
  engine::ioc::Dispatcher dispatcher;
  dispatcher.SetCommandBinder(&binder);
  auto& binding = binder.Bind(BenchKey::Sequence).InSequence();
  // Binds the same command type thirteen times, so one dispatch counts as thirteen items below.
  for (int i = 0; i < 13; ++i) binding.To<Step>();
  for (auto _ : state) dispatcher.Dispatch(BenchKey::Sequence);
  benchmark::DoNotOptimize(gSteps);
  state.SetItemsProcessed(state.iterations() * 13);
}
BENCHMARK(BM_SequenceOfThirteenCommands);

}  // namespace
