/*
 * Tests the path an analytics event takes from Push, through a queue and a sending function, to a
 * collector, and what becomes of it when the sending fails. Most delivery tests pass a fake
 * sending function whose answers they set, while the libcurl ones load a library at run time.
 * Close ends each delivery and comes before the results are read. The queue tests work on the
 * queue and its file directly, and the last two drive the whole chain from the game-facing calls
 * of a scene.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/publisher/analytics_delivery.h"
#include "platform/publisher/analytics_queue.h"
#include "platform/publisher/publisher.h"
#include "support/free_port.h"

namespace Quillfen::SorbSDK::Analytics {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A collector stand-in: answers each request with the status of the moment
// and keeps the batches it took.
struct FakeCollector {
  // Guards taken, which the sending function fills while a test may be calling count(). The tests
  // index taken without the lock only once the delivery has been closed.
  std::mutex mutex;
  std::vector<Json> taken;  // events of 2xx-answered batches, in order
  // Holds an HTTP status, or 0 for a request that gets no answer at all. Atomic, because a test
  // changes it while a delivery may be sending.
  std::atomic<int> status{200};
  std::atomic<int> requests{0};

  // The returned function captures this, so the collector has to outlive every delivery holding
  // it. The tests therefore declare the collector before the delivery.
  PostBatch Post() {
    return [this](const std::string&, const std::string& body, std::string& error) {
      // Counted before the answer is chosen, so refused and failed attempts count too; the retry
      // checks depend on that.
      ++requests;
      // Read once, so that a change made by the test in the middle of a request cannot give it a
      // mixed answer.
      const int now = status.load();
      if (now == 0) {
        error = "connection refused";
        return 0;
      }
      if (now >= 200 && now < 300) {
        std::lock_guard lock(mutex);
        const Json batch = Json::parse(body);
        for (const Json& e : batch.at("events")) taken.push_back(e);
      }
      return now;
    };
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return taken.size();
  }
};

CollectorSettings Quick(std::optional<fs::path> file = std::nullopt) {
  CollectorSettings s;
  s.url = "http://127.0.0.1:1/events/lashline";
  s.queueFile = std::move(file);
  s.exitWaitSeconds = 0.5;
  s.firstRetrySeconds = 0.01;
  s.longestRetrySeconds = 0.05;
  return s;
}

// A fresh folder for each test, removed with its contents at the end of the scope, so no queue
// file leaks from one test into another.
struct TempFolder {
  fs::path path;
  TempFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string
    // and not a literal.
    std::string pattern = (fs::temp_directory_path() / "lashline-delivery-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

TEST(AnalyticsDelivery, SendsEveryEventWithItsInstallSessionAndSequence) {
  FakeCollector collector;
  {
    auto delivery = MakeThreadedDelivery(Quick(), collector.Post());
    delivery->Push("start", 1, "Level_1F", 0.5);
    delivery->Push("complete", 1, "Level_1F", 20.25);
    delivery->Push("start", 2, "Level_2F", 24);
    delivery->Close();
  }
  ASSERT_EQ(collector.count(), 3u);
  const Json& first = collector.taken[0];
  EXPECT_EQ(first.at("kind"), "start");
  EXPECT_EQ(first.at("level"), 1);
  EXPECT_EQ(first.at("template"), "Level_1F");
  EXPECT_EQ(first.at("time"), 0.5);
  EXPECT_EQ(first.at("install").get<std::string>().size(), 16u);
  EXPECT_EQ(first.at("session").get<std::string>().size(), 16u);
  for (size_t i = 0; i < 3; ++i) {
    // Sequence numbers start at 1, so the event at index 0 carries 1.
    EXPECT_EQ(collector.taken[i].at("seq"), i + 1);
    EXPECT_EQ(collector.taken[i].at("install"), first.at("install"));
    // The seven fields are kind, level, template, time, install, session and seq; an added field
    // has to be admitted here on purpose.
    EXPECT_EQ(collector.taken[i].size(), 7u);  // nothing else
  }
}

TEST(AnalyticsDelivery, KeepsWhatItCouldNotSendForTheNextRunWithTheSameInstall) {
  TempFolder folder;
  const fs::path file = folder.path / "settings.analytics-queue.json";
  FakeCollector collector;
  collector.status = 0;  // offline
  std::vector<std::string> notes;
  {
    auto delivery = MakeThreadedDelivery(Quick(file), collector.Post());
    delivery->Push("start", 4, "Level_4F", 1);
    delivery->Push("failed", 4, "Level_4F", 9);
    delivery->Close();
    notes = delivery->TakeNotes();
  }
  EXPECT_GT(collector.requests.load(), 1);  // it retried
  EXPECT_EQ(collector.count(), 0u);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_NE(
      std::find_if(notes.begin(), notes.end(),
                   [](const std::string& n) { return n.find("stay queued") != std::string::npos; }),
      notes.end());
  collector.status = 200;
  {
    auto delivery = MakeThreadedDelivery(Quick(file), collector.Post());
    delivery->Push("start", 4, "Level_4F", 2);
    delivery->Close();
  }
  // Two events left by the first run plus one from the second. The old ones go first and keep
  // their session, and the numbering carries on: 1, 2, then 3.
  ASSERT_EQ(collector.count(), 3u);
  EXPECT_EQ(collector.taken[0].at("install"), collector.taken[2].at("install"));
  EXPECT_NE(collector.taken[0].at("session"), collector.taken[2].at("session"));
  EXPECT_EQ(collector.taken[2].at("seq"), 3);
  // Read from disk once the delivery is gone: events that were delivered must also have left the
  // file, or the next run would send them twice.
  EventQueue reread(file);
  EXPECT_TRUE(reread.empty());
}

TEST(AnalyticsDelivery, RetriesBusyAnswersAndDropsRefusedBatches) {
  struct Case {
    int status;
    bool retried;  // the batch comes again once the collector takes it
  };
  for (const Case& c :
       {Case{503, true}, Case{429, true}, Case{408, true}, Case{400, false}, Case{413, false}}) {
    FakeCollector collector;
    collector.status = c.status;
    auto delivery = MakeThreadedDelivery(Quick(), collector.Post());
    delivery->Push("start", 1, "Level_1F", 0);
    // Waits up to 200 × 5 ms, one second, for a second request. A retried batch ends the wait
    // early; a refused one is not sent again, so its cases use up the full second.
    for (int i = 0; i < 200 && collector.requests.load() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Switched only after the wait, so that the first event has met the bad status before the
    // collector starts accepting.
    collector.status = 200;
    delivery->Push("start", 2, "Level_2F", 1);
    delivery->Close();
    ASSERT_FALSE(collector.taken.empty()) << c.status;
    // After 503 the first batch comes again and seq 1 is the first taken; after 400 it was
    // dropped, so the first taken is seq 2.
    EXPECT_EQ(collector.taken.front().at("seq") == 1, c.retried) << c.status;
    EXPECT_EQ(collector.taken.back().at("seq"), 2) << c.status;
  }
}

TEST(AnalyticsDelivery, PushNeverWaitsForTheNetwork) {
  std::atomic<bool> release{false};
  PostBatch slow = [&](const std::string&, const std::string&, std::string&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 200;
  };
  auto delivery = MakeThreadedDelivery(Quick(), slow);
  // The request cannot finish until release is set below, on this same thread. If Push waited for
  // it, the loop would never end and the test would hang instead of failing.
  for (int i = 0; i < 1000; ++i) delivery->Push("start", 1, "Level_1F", i);  // the request hangs
  release = true;
  delivery->Close();
  SUCCEED();
}

TEST(AnalyticsDelivery, WithoutLibcurlKeepsTheEventsQueuedAndSaysWhatFailed) {
  struct Case {
    const char* library;
    const char* problem;  // what the reason says after the library's name
  };
  // The two cases stop at different stages: the first library is not found, while the second loads
  // but lacks the curl functions.
  for (const Case& c : {Case{"libcurl-not-installed.so.4", "cannot be loaded"},
                        Case{"libm.so.6", "has no function curl_global_init"}}) {
    TempFolder folder;
    const fs::path file = folder.path / "settings.analytics-queue.json";
    std::vector<std::string> notes;
    {
      auto delivery = MakeCurlDelivery(Quick(file), c.library);
      const std::string why = delivery->unableToSend();
      EXPECT_NE(why.find(std::string(c.library) + " " + c.problem), std::string::npos) << why;
      EXPECT_NE(why.find(Quick().url), std::string::npos) << why;
      EXPECT_NE(why.find("stay queued in " + file.string()), std::string::npos) << why;
      delivery->Push("start", 4, "Level_4F", 1);
      delivery->Push("failed", 4, "Level_4F", 9);
      delivery->Close();
      notes = delivery->TakeNotes();
    }
    ASSERT_EQ(notes.size(), 1u) << c.library;
    EXPECT_NE(notes[0].find("2 events not delivered stay queued"), std::string::npos) << notes[0];
    EventQueue reread(file);
    ASSERT_EQ(reread.size(), 2u) << c.library;
    // Front(2) gives the two oldest in order, so its last element is the second event pushed.
    EXPECT_EQ(reread.Front(2).back().kind, "failed");
  }
}

TEST(AnalyticsDelivery, TheInstalledLibcurlLoadsAndReportsACollectorOutOfReach) {
  std::string problem;
  PostBatch post = LoadCurlPostBatch(kCurlLibrary, 2, problem);
  ASSERT_TRUE(post) << problem;
  std::string error;
  const std::string url =
      "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/events/lashline";
  // 0 with a filled error text is how a sending function reports that no HTTP answer came, the
  // same convention the fake collector follows.
  EXPECT_EQ(post(url, "{}", error), 0);  // nobody listens there
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(MakeCurlDelivery(Quick(), kCurlLibrary)->unableToSend(), "");
}

TEST(AnalyticsQueue, IsBoundedAndDropsTheOldest) {
  EventQueue queue;
  for (size_t i = 0; i < EventQueue::kMaxEvents + 10; ++i)
    queue.Push(QueuedEvent{.sequence = 0,
                           .kind = "start",
                           .level = 1,
                           .levelTemplate = "",
                           .gameTime = 0,
                           .session = ""});
  EXPECT_EQ(queue.size(), EventQueue::kMaxEvents);
  EXPECT_EQ(queue.dropped(), 10u);
  // Push numbers the events itself, whatever sequence they bring. With ten more than the limit, 1
  // to 10 are dropped and 11 is the oldest left.
  EXPECT_EQ(queue.Front(1).front().sequence, 11u);
}

TEST(AnalyticsQueue, SetsAsideAFileItCannotTrustAndSaysWhere) {
  TempFolder folder;
  const fs::path file = folder.path / "q.json";
  // Each text breaks one rule: not JSON, missing fields, an event numbered 5 although the next
  // number is 2, an unknown kind, then numbers that are too large, negative or fractional.
  for (
      const std::string& text :
      {std::string("not json"), std::string("{\"install_high\":1}"),
       std::string(
           R"({"install_high":1,"install_low":2,"next_sequence":2,"events":[)"
           R"({"seq":5,"kind":"start","level":1,"template":"","time":0,"session":"0123456789abcdef"}]})"),
       std::string(
           R"({"install_high":1,"install_low":2,"next_sequence":3,"events":[)"
           R"({"seq":1,"kind":"drop table","level":1,"template":"","time":0,"session":"0123456789abcdef"}]})"),
       // Numbers no integer holds where counts belong: refused, never converted.
       std::string(R"({"install_high":1,"install_low":6.7e61,"next_sequence":3,"events":[]})"),
       std::string(
           R"({"install_high":1,"install_low":2,"next_sequence":18446744073709551615,"events":[]})"),
       std::string(
           R"({"install_high":1,"install_low":2,"next_sequence":3,"events":[)"
           R"({"seq":-1,"kind":"start","level":1,"template":"","time":0,"session":"0123456789abcdef"}]})"),
       std::string(
           R"({"install_high":1,"install_low":2,"next_sequence":3,"events":[)"
           R"({"seq":1,"kind":"start","level":1.5,"template":"","time":0,"session":"0123456789abcdef"}]})")}) {
    { std::ofstream(file) << text; }
    std::string problem;
    EventQueue queue(file, &problem);
    EXPECT_TRUE(queue.empty()) << text;
    EXPECT_NE(problem.find(file.string()), std::string::npos) << text;
    EXPECT_NE(problem.find("set aside"), std::string::npos) << problem;
    EXPECT_TRUE(fs::exists(folder.path / "q.json.corrupt"));
    // Removed so that the check for the set-aside file in the next round cannot pass on this
    // round's leftover.
    fs::remove(folder.path / "q.json.corrupt");
  }
}

TEST(AnalyticsQueue, KeepsTheInstallIdAsTwoIntegersAcrossRuns) {
  TempFolder folder;
  const fs::path file = folder.path / "q.json";
  uint64_t id = 0;
  {
    EventQueue queue(file);
    id = queue.installId();
    queue.Push(
        {.kind = "start", .level = 3, .levelTemplate = "Level_3F", .session = "00000000000000aa"});
    ASSERT_TRUE(queue.Save());
  }
  const Json saved = Json::parse(std::ifstream(file));
  // is_number_integer is false for a value written as floating point, even a whole one such as
  // 1.0.
  EXPECT_TRUE(saved.at("install_high").is_number_integer());
  EXPECT_TRUE(saved.at("install_low").is_number_integer());
  EventQueue again(file);
  EXPECT_EQ(again.installId(), id);
  ASSERT_EQ(again.size(), 1u);
  QueuedEvent failed;
  failed.kind = "failed";
  failed.level = 3;
  // The reloaded queue continues after the saved event, which took number 1.
  EXPECT_EQ(again.Push(failed).sequence, 2u);
}

TEST(AnalyticsDelivery, OnlyCollectorAddressesAreTaken) {
  EXPECT_EQ(CheckCollectorUrl("http://127.0.0.1:8090/events/lashline"), "");
  EXPECT_EQ(CheckCollectorUrl("https://collect.example/events/k"), "");
  // In turn: no scheme, a file scheme, no host, no path, a path without a host, a space in the
  // host, and a scheme other than http or https.
  for (const char* bad : {"127.0.0.1:8090/events/x", "file:///etc/passwd", "http://", "http://host",
                          "http:///events", "http://a b/events/x", "ftp://h/x"})
    EXPECT_NE(CheckCollectorUrl(bad), "") << bad;
}

TEST(QuillfenSDK, AConnectedBackEndHandsEachEventWithTemplateAndGameTimeToTheDelivery) {
  FakeCollector collector;
  engine::Scene scene;
  auto& startup = scene.Module<QuillfenSDKStartup>();
  startup.ConnectCollector(MakeThreadedDelivery(Quick(), collector.Post()),
                           [] { return std::string("Level_2F"); });
  QuillfenSDK::Analytics()->GetLevel(7).ProgressionStart().ProgressionFailed();
  // Disconnecting has to deliver what is still queued, since the count is checked right after it
  // with no further wait.
  startup.DisconnectCollector();
  ASSERT_EQ(collector.count(), 2u);
  EXPECT_EQ(collector.taken[1].at("kind"), "failed");
  EXPECT_EQ(collector.taken[1].at("level"), 7);
  EXPECT_EQ(collector.taken[1].at("template"), "Level_2F");
  QuillfenSDK::Analytics()->GetLevel(7).ProgressionStart();  // no longer delivered
  EXPECT_EQ(collector.count(), 2u);
}

TEST(QuillfenSDK, ADeliveryThatCannotSendIsOneErrorLineAndTheGameGoesOn) {
  engine::Scene scene;
  engine::LogCapture log(scene.log());
  auto& startup = scene.Module<QuillfenSDKStartup>();
  startup.ConnectCollector(MakeCurlDelivery(Quick(), "libcurl-not-installed.so.4"),
                           [] { return std::string("Level_2F"); });
  QuillfenSDK::Analytics()->GetLevel(2).ProgressionStart().ProgressionComplete();
  startup.DisconnectCollector();
  EXPECT_EQ(log.Errors("libcurl-not-installed.so.4 cannot be loaded"), 1);
  // An empty text matches every error line, so a count of 1 here means the line found above is the
  // only one.
  EXPECT_EQ(log.Errors(""), 1);  // nothing else is an error
  EXPECT_EQ(log.Infos("analytics level 2 complete"), 1);
}

}  // namespace
}  // namespace Quillfen::SorbSDK::Analytics
