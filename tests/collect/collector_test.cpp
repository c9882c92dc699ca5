/*
 * Drives a running Collector over loopback HTTP and checks what a client gets back: counts of new
 * and repeated events, refusals by status, the token on the reports, and the same counting on
 * PostgreSQL. A test calls Start first, which opens a store, binds a port, serves from a second
 * thread and waits for an answer; the client exists only after that. Bodies come from Batch,
 * packed by Gzip where needed, and the totals read back through Report show what was really
 * stored.
 */
#include "collect/collector.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "collect/postgres_server.h"

namespace collect {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kToken = "0123456789abcdef0123";

std::string Gzip(const std::string& text) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own,
  // which is what "Content-Encoding: gzip" promises.
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The whole text is packed by one deflate call, so the buffer must hold the worst case from the
  // start; it is cut to the written size afterwards.
  std::string out(deflateBound(&stream, text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Sequence numbers run on from firstSeq, so two batches of one install overlap where their ranges
// do: 1 to 100 and 51 to 150 share 50 events. Level and template are fixed, which puts all events
// in one row of the report.
std::string Batch(const std::string& install, int firstSeq, int count, const char* kind = "start") {
  Json events = Json::array();
  for (int i = 0; i < count; ++i) {
    events.push_back({{"install", install},
                      {"session", "00000000000000aa"},
                      {"seq", firstSeq + i},
                      {"kind", kind},
                      {"level", 1},
                      {"template", "Level_1F"},
                      {"time", 0.5}});
  }
  return Json{{"events", events}}.dump();
}

// A collector on a free loopback port, serving from a thread of the test.
class CollectorTest : public ::testing::Test {
 protected:
  void Start(const std::string& address, CollectorOptions options = {}) {
    auto store = OpenStore(address);
    ASSERT_TRUE(store) << store.error();
    options.reportToken = kToken;
    options.log = [this](const std::string& line) { logLines.push_back(line); };
    collector_ = std::make_unique<Collector>(std::move(store).value(), options);
    // Port 0 lets the system pick a free port. Binding comes before the thread starts because the
    // client below needs the real number.
    port_ = collector_->Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { collector_->Listen(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_connection_timeout(5);
    client->set_read_timeout(5);
    // The thread may not be listening yet, so /health is asked up to 100 times with 10 ms between
    // tries. A failed request gives an empty Result, which tests as false.
    for (int i = 0; i < 100 && !client->Get("/health"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lashline-collector-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, hence the writable buffer.
    folder_ = ::mkdtemp(pattern.data());
  }
  // Stop comes first because the thread sits in Listen and join would wait for it. Both checks
  // matter when a test is skipped before Start: there is then no collector and no thread. The
  // folder goes last, once nothing serves from it.
  void TearDown() override {
    if (collector_) collector_->Stop();
    if (thread_.joinable()) thread_.join();
    fs::remove_all(folder_);
  }
  std::string Sqlite() const { return "sqlite:" + (folder_ / "events.db").string(); }
  // The key is the last part of the path and names the game; "lashline" is accepted, while
  // "othergame" is answered with 403 below.
  httplib::Result Post(const std::string& body, const std::string& key = "lashline",
                       const httplib::Headers& headers = {}) {
    return client->Post(("/events/" + key).c_str(), headers, body, "application/json");
  }
  Json Report() {
    auto reply = client->Get("/report.json", {{"Authorization", "Bearer " + kToken}});
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    return Json::parse(reply->body);
  }

  std::unique_ptr<httplib::Client> client;
  std::vector<std::string> logLines;
  fs::path folder_;

 private:
  std::unique_ptr<Collector> collector_;
  std::thread thread_;
  int port_ = 0;
};

// Sequences 1 to 3 are sent twice and must count once; the gzip batch adds sequence 4, a win. The
// report therefore shows 3 starts and 1 win.
TEST_F(CollectorTest, TakesABatchOnceAndCountsItInTheReport) {
  Start(Sqlite());
  auto first = Post(Batch("aaaaaaaaaaaaaaaa", 1, 3));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(Json::parse(first->body), (Json{{"accepted", 3}, {"duplicates", 0}}));
  EXPECT_EQ(first->get_header_value("Access-Control-Allow-Origin"), "*");
  auto again = Post(Batch("aaaaaaaaaaaaaaaa", 1, 3));
  EXPECT_EQ(Json::parse(again->body), (Json{{"accepted", 0}, {"duplicates", 3}}));
  auto packed = Post(Gzip(Batch("aaaaaaaaaaaaaaaa", 4, 1, "complete")), "lashline",
                     {{"Content-Encoding", "gzip"}});
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->status, 200) << packed->body;

  const Json report = Report();
  ASSERT_EQ(report.at("levels").size(), 1u);
  const Json& level = report["levels"][0];
  EXPECT_EQ(level.at("level"), 1);
  EXPECT_EQ(level.at("template"), "Level_1F");
  EXPECT_EQ(level.at("starts"), 3);
  EXPECT_EQ(level.at("wins"), 1);
  EXPECT_EQ(level.at("losses"), 0);
  // 3 starts over 1 win.
  EXPECT_EQ(level.at("attempts_per_win"), 3.0);

  auto page = client->Get("/report", {{"Authorization", "Bearer " + kToken}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<svg"), std::string::npos);
  EXPECT_NE(page->body.find("name=\"viewport\""), std::string::npos);
  EXPECT_NE(page->body.find("<td>Level_1F</td>"), std::string::npos);
}

TEST_F(CollectorTest, RefusesWhatItMustNotTakeWithAReasonAndALogLine) {
  CollectorOptions options;
  options.maxBodyBytes = 64 * 1024;
  // The burst is counted in events, not requests: the batch of 11 below goes over 10 and is
  // refused, a batch of 10 passes.
  options.rate.perSecond = 1;
  options.rate.burst = 10;
  Start(Sqlite(), options);
  struct Case {
    std::string what;
    httplib::Result reply;
    int status;
  };
  // The requests go out while the list is built, in this order. A Result can be moved but not
  // copied, so the cases are pushed one by one rather than given as an initializer list.
  std::vector<Case> cases;
  cases.push_back({"unknown field", Post(R"({"events":[],"extra":1})"), 400});
  cases.push_back({"not JSON", Post("{{{"), 400});
  cases.push_back({"another game", Post(Batch("aaaaaaaaaaaaaaaa", 1, 1), "othergame"), 403});
  // One KiB over the 64 KiB limit set above.
  cases.push_back({"too large", Post(std::string(65 * 1024, ' ')), 413});
  // Small on the wire, a megabyte unpacked.
  cases.push_back(
      {"unpacks too large",
       Post(Gzip(std::string(1 << 20, ' ')), "lashline", {{"Content-Encoding", "gzip"}}), 413});
  cases.push_back({"over the rate", Post(Batch("bbbbbbbbbbbbbbbb", 1, 11)), 429});
  for (Case& c : cases) {
    ASSERT_TRUE(c.reply) << c.what;
    EXPECT_EQ(c.reply->status, c.status) << c.what << ": " << c.reply->body;
  }
  EXPECT_NE(cases[0].reply->body.find("unknown field 'extra'"), std::string::npos);
  // At least one log line for each refusal; the collector may log other things too.
  EXPECT_GE(logLines.size(), cases.size());
  // Nothing of a refused batch is kept; an install under its rate is taken.
  EXPECT_EQ(Post(Batch("bbbbbbbbbbbbbbbb", 1, 10))->status, 200);
  // Exactly the 10 events of the last batch. Had the refused batch of 11 stored its events,
  // sequences 1 to 10 would have been duplicates and the count 11; had it used up the allowance,
  // one event per second would not have refilled it in time.
  EXPECT_EQ(Report().at("levels")[0].at("starts"), 10);
}

TEST_F(CollectorTest, TheReportNeedsItsTokenAndHealthDoesNot) {
  Start(Sqlite());
  // In turn: no header, a wrong token, the right token without "Bearer ", and the right token with
  // one character more, which a comparison of the beginning alone would let through.
  for (const httplib::Headers& headers :
       {httplib::Headers{}, httplib::Headers{{"Authorization", "Bearer wrong"}},
        httplib::Headers{{"Authorization", kToken}},
        httplib::Headers{{"Authorization", "Bearer " + kToken + "x"}}}) {
    for (const char* path : {"/report", "/report.json"}) {
      auto reply = client->Get(path, headers);
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, 401) << path;
      EXPECT_EQ(reply->body.find("levels"), std::string::npos);
    }
  }
  auto health = client->Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  // A browser sends OPTIONS before it posts JSON to another origin, and posts only if the answer
  // allows that origin.
  auto preflight = client->Options("/events/lashline");
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "*");
}

TEST_F(CollectorTest, ServesThePostgresStoreTheSameWay) {
  // Static, so the server outlives this fixture's TearDown and stops at the end of the process.
  static testing::PostgresServer server;
  if (!server.running()) GTEST_SKIP() << server.skipReason;
  Start(server.address);
  const std::string install = "dddddddddddddddd";
  EXPECT_EQ(Post(Batch(install, 1, 100))->status, 200);
  // Sequences 51 to 150: the first 50 are already stored, the other 50 are new, which makes 150
  // starts in all.
  auto again = Post(Batch(install, 51, 100));
  EXPECT_EQ(Json::parse(again->body), (Json{{"accepted", 50}, {"duplicates", 50}}));
  const Json report = Report();
  ASSERT_EQ(report.at("levels").size(), 1u);
  EXPECT_EQ(report["levels"][0].at("starts"), 150);
}

}  // namespace
}  // namespace collect
