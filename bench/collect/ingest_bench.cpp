// Events ingested per second by the collector, and the reply time under that
// load: batches of 100 events, each from an install of its own, posted one
// after another over one kept-alive connection to a collector in this
// process, against SQLite (a file in a temporary folder) and PostgreSQL (a
// server the benchmark starts itself when LASHLINE_POSTGRES_TESTS=1, as the
// tests do). Counters: events/s (items_per_second), p50 and p99 reply time
// in ms. For one core: taskset -c 2 build/native/bench/bench_collect.
// The Store_ benchmarks time the store alone (no HTTP, no JSON).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "collect/collector.h"
#include "collect/postgres_server.h"

namespace {

namespace fs = std::filesystem;
constexpr int kBatch = 100;

std::string Install(int64_t n) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(n) + 1);
  return text;
}

std::string BatchBody(int64_t installNumber) {
  nlohmann::json events = nlohmann::json::array();
  for (int i = 0; i < kBatch; ++i) {
    events.push_back({{"install", Install(installNumber)},
                      {"session", "00000000000000aa"},
                      {"seq", i + 1},
                      {"kind", i % 3 == 0   ? "start"
                               : i % 3 == 1 ? "complete"
                                            : "failed"},
                      {"level", 1 + i / 3},
                      {"template", "Level_1F"},
                      {"time", 0.5 * i}});
  }
  return nlohmann::json{{"events", events}}.dump();
}

std::vector<collect::LevelEvent> BatchEvents(int64_t installNumber) {
  std::vector<collect::LevelEvent> events;
  collect::ParseBatch(BatchBody(installNumber), events);
  return events;
}

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "lashline-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

collect::testing::PostgresServer& Postgres() {
  static collect::testing::PostgresServer server;
  return server;
}

std::string Address(const benchmark::State& state, const TempFolder& folder) {
  if (state.range(0) == 0) return "sqlite:" + (folder.path / "events.db").string();
  return Postgres().address;
}

// The store of the benchmark's argument (0 SQLite, 1 PostgreSQL), or null
// after skipping the benchmark ("skipped:" tells tools/bench-check.sh that
// nothing here could run it).
std::unique_ptr<collect::Store> OpenBenchStore(benchmark::State& state, const TempFolder& folder) {
  if (state.range(0) == 1 && !Postgres().running()) {
    state.SkipWithError(("skipped: " + Postgres().skipReason).c_str());
    return nullptr;
  }
  auto store = collect::OpenStore(Address(state, folder));
  if (!store) {
    state.SkipWithError(store.error().c_str());
    return nullptr;
  }
  return std::move(store).value();
}

void Ingest(benchmark::State& state) {
  TempFolder folder;
  auto store = OpenBenchStore(state, folder);
  if (!store) return;
  collect::CollectorOptions options;
  options.reportToken = "bench-token-0123456789";
  options.rate.perSecond = 1e9;
  options.rate.burst = 1e9;
  collect::Collector collector(std::move(store), options);
  const int port = collector.Bind("127.0.0.1", 0);
  std::thread serving([&] { collector.Listen(); });
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  while (!client.Get("/health")) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  static int64_t nextInstall = 0;  // across runs, so every batch is new to the store
  std::vector<double> replies;
  int64_t refused = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string body = BatchBody(nextInstall++);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto reply = client.Post("/events/lashline", body, "application/json");
    replies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (!reply || reply->status != 200) ++refused;
  }
  collector.Stop();
  serving.join();
  if (refused) state.SkipWithError("the collector refused batches");
  std::sort(replies.begin(), replies.end());
  auto at = [&](double q) {
    return replies.empty() ? 0 : replies[static_cast<size_t>(q * (replies.size() - 1))];
  };
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.SetLabel(state.range(0) == 0 ? "sqlite" : "postgresql");
}
BENCHMARK(Ingest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

void Store_Insert(benchmark::State& state) {
  TempFolder folder;
  auto store = OpenBenchStore(state, folder);
  if (!store) return;
  static int64_t nextInstall = 1'000'000'000;
  for (auto _ : state) {
    state.PauseTiming();
    auto events = BatchEvents(nextInstall++);
    state.ResumeTiming();
    benchmark::DoNotOptimize(store->Insert(events));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel(state.range(0) == 0 ? "sqlite" : "postgresql");
}
BENCHMARK(Store_Insert)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
