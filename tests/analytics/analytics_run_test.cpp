// Runs of the whole game with --analytics against a collector served from
// the test's own process on 127.0.0.1 (SQLite in the scratch folder).
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/command_line.h"
#include "app/lashline.h"
#include "collect/collector.h"
#include "support/free_port.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kToken = "analytics-run-test-token";

// Serves a collector for as long as the object lives: the constructor binds, listens on a second
// thread and waits until requests are answered, the destructor stops and joins.
class ServedCollector {
 public:
  // Port 0 leaves the choice to the system. port_ keeps what Bind returned, so url() names the
  // real port either way.
  ServedCollector(const fs::path& db, int port) {
    auto store = collect::OpenStore("sqlite:" + db.string());
    EXPECT_TRUE(store) << store.error();
    collect::CollectorOptions options;
    options.reportToken = kToken;
    options.log = [](const std::string&) {};
    collector_ =
        std::make_unique<collect::Collector>(store ? std::move(store).value() : nullptr, options);
    port_ = collector_->Bind("127.0.0.1", port);
    EXPECT_GT(port_, 0);
    // Listen holds its thread until Stop is called, hence the separate one. Bind has already run
    // by then, so port_ is set before another thread exists.
    thread_ = std::thread([this] { collector_->Listen(); });
    httplib::Client client("127.0.0.1", port_);
    // Asks until /health answers, sleeping 10 ms after a failed try. With 200 tries that is about
    // 2 s of sleep before the wait gives up.
    for (int i = 0; i < 200 && !client.Get("/health"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~ServedCollector() {
    // Stop has to come before join, which would otherwise wait for a Listen that does not return.
    // Without the join, destroying a running std::thread would end the test process.
    collector_->Stop();
    thread_.join();
  }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/events/lashline";
  }
  // Uses the token the constructor put in the collector's options. When no reply comes the result
  // is an empty array, so a caller's size check fails in place of a null access.
  Json Levels() const {
    httplib::Client client("127.0.0.1", port_);
    auto reply = client.Get("/report.json", {{"Authorization", "Bearer " + kToken}});
    EXPECT_TRUE(reply && reply->status == 200);
    return reply ? Json::parse(reply->body).at("levels") : Json::array();
  }

 private:
  std::unique_ptr<collect::Collector> collector_;
  std::thread thread_;
  int port_ = 0;
};

struct AnalyticsRun : ::testing::Test {
  // Empties both streams first, so a check on err sees the messages of the latest run alone.
  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunLashline(args, out, err);
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }
  // The queue file takes its name from the settings file, so this fits runs given
  // P("settings.json"). Parsing throws, and the test fails, if the file is not there.
  Json Queue() const { return Json::parse(std::ifstream(dir / "settings.analytics-queue.json")); }
  test_support::ScratchDir dir{"analytics"};
  std::ostringstream out, err;
};

TEST(AnalyticsCommandLine, TakesTheCollectorsAddress) {
  CommandLineResult r =
      ParseCommandLine({"--headless", "--analytics", "http://127.0.0.1:8090/events/lashline"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.analyticsUrl, "http://127.0.0.1:8090/events/lashline");
  EXPECT_FALSE(ParseCommandLine({"--headless"}).options.analyticsUrl);
  EXPECT_NE(ParseCommandLine({"--analytics"}).error.find("needs a value"), std::string::npos);
}

TEST_F(AnalyticsRun, AnAddressThatIsNoCollectorsIsABadStart) {
  // One address has no scheme, one has a scheme other than HTTP, and one stops at the host with no
  // path.
  for (const char* bad : {"127.0.0.1:8090/events/lashline", "file:///tmp/x", "http://host"}) {
    EXPECT_EQ(Run({"--headless", "--frames", "1", "--analytics", bad}), 2) << bad;
    EXPECT_NE(err.str().find("--analytics"), std::string::npos) << err.str();
  }
}

TEST_F(AnalyticsRun, ABotRunsLevelsReachTheCollectorWithTheirTemplates) {
  ServedCollector collector(dir.path() / "events.db", 0);
  ASSERT_EQ(Run({"--headless", "--bot", "--levels", "2", "--settings", P("settings.json"),
                 "--analytics", collector.url()}),
            0)
      << err.str();
  const Json levels = collector.Levels();
  ASSERT_EQ(levels.size(), 2u) << levels.dump();
  EXPECT_EQ(levels[0].at("level"), 1);
  EXPECT_EQ(levels[0].at("template"), "Level_1F");
  EXPECT_EQ(levels[1].at("level"), 2);
  EXPECT_EQ(levels[1].at("template"), "Level_2F");
  for (const Json& level : levels) {
    EXPECT_EQ(level.at("starts"), 1);
    EXPECT_EQ(level.at("wins"), 1);
  }
  // The queue beside the settings is empty, and keeps the install for the next run.
  const Json queue = Queue();
  EXPECT_TRUE(queue.at("events").empty());
  // Two levels with a start and a win each make four events, numbered 1 to 4, so the next number
  // is 5.
  EXPECT_EQ(queue.at("next_sequence"), 5);
}

TEST_F(AnalyticsRun, WhatAnOfflineRunCouldNotSendTheNextRunSends) {
  // The port is fixed before the first run because the collector started later must answer at the
  // same address.
  const int port = FreeLoopbackPort();  // nobody listens there yet
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/events/lashline";
  // The run waits up to 5 s at its end for a collector that never answers.
  ASSERT_EQ(Run({"--headless", "--bot", "--levels", "1", "--settings", P("settings.json"),
                 "--analytics", url}),
            0);
  // One level played leaves its start and its win waiting.
  EXPECT_EQ(Queue().at("events").size(), 2u);
  ServedCollector collector(dir.path() / "events.db", port);
  // The same settings path leads this run to the queue left behind. It plays a single frame, so
  // the win counted below can only be the first run's.
  ASSERT_EQ(
      Run({"--headless", "--frames", "1", "--settings", P("settings.json"), "--analytics", url}),
      0);
  const Json levels = collector.Levels();
  ASSERT_EQ(levels.size(), 1u) << levels.dump();
  EXPECT_EQ(levels[0].at("starts"), 1);
  EXPECT_EQ(levels[0].at("wins"), 1);
  EXPECT_TRUE(Queue().at("events").empty());
}

TEST_F(AnalyticsRun, AHeadlessRunWithoutSettingsKeepsItsQueueInMemory) {
  ServedCollector collector(dir.path() / "events.db", 0);
  // Pointing the data home into the scratch folder keeps the user's own data out of the test and
  // puts a stray queue file where the search below finds it.
  const fs::path data = dir.path() / "data";
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied into a string because setenv may invalidate the pointer getenv gave.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  const int status = Run({"--headless", "--bot", "--levels", "1", "--analytics", collector.url()});
  // The variable is put back before the assertion on status, which leaves the test when it fails
  // and would let the changed value reach later tests.
  if (old)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(status, 0);
  // With an error code, a data folder that was not created gives an empty walk instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(data, ec))
    EXPECT_EQ(entry.path().filename().string().find("analytics-queue"), std::string::npos)
        << entry.path();
  // Shows that the events were delivered, so the absent queue file does not just mean that nothing
  // was recorded.
  EXPECT_EQ(collector.Levels().size(), 1u);
}

}  // namespace
