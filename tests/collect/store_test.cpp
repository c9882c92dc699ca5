/*
 * Runs the same tests against a SQLite file and a PostgreSQL server through the Store interface:
 * events are inserted in batches, repeats are counted as duplicates, and Funnel sums up each
 * level. SetUp turns the test parameter into an address with an empty store behind it, and Open
 * then connects to that address as often as a test likes, which is how a restart is played. A last
 * test, for SQLite alone, covers addresses and databases that OpenStore must refuse.
 */
#include "collect/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collect/postgres_server.h"

namespace collect {
namespace {

namespace fs = std::filesystem;

// The session is the same for all events, and the game time simply follows the sequence number.
LevelEvent Event(const std::string& install, int64_t seq, EventKind kind, int32_t level,
                 const std::string& levelTemplate) {
  LevelEvent e;
  e.install = install;
  e.session = "00000000000000aa";
  e.sequence = seq;
  e.kind = kind;
  e.level = level;
  e.levelTemplate = levelTemplate;
  e.gameTime = static_cast<double>(seq);
  return e;
}

const std::string kA = "aaaaaaaaaaaaaaaa", kB = "bbbbbbbbbbbbbbbb", kC = "cccccccccccccccc";

// Three players: A wins level 1, loses level 2 twice and stops there; B wins
// level 1 and level 2; C starts level 1 and never comes back.
std::vector<std::vector<LevelEvent>> Players() {
  using K = EventKind;
  // One batch per player, each with its own sequence from 1. The same numbers appear under several
  // installs and must still count as different events.
  return {
      {Event(kA, 1, K::Start, 1, "Level_1F"), Event(kA, 2, K::Complete, 1, "Level_1F"),
       Event(kA, 3, K::Start, 2, "Level_2F"), Event(kA, 4, K::Failed, 2, "Level_2F"),
       Event(kA, 5, K::Start, 2, "Level_2F"), Event(kA, 6, K::Failed, 2, "Level_2F")},
      {Event(kB, 1, K::Start, 1, "Level_1F"), Event(kB, 2, K::Complete, 1, "Level_1F"),
       Event(kB, 3, K::Start, 2, "Level_2F"), Event(kB, 4, K::Complete, 2, "Level_2F")},
      {Event(kC, 1, K::Start, 1, "Level_1F")},
  };
}

// Each store is opened by its address; the PostgreSQL one only with a
// server of the test's own.
class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      // Made when the first PostgreSQL test runs and shared by the later ones, so initdb runs once
      // per process; the tests are kept apart by emptying the table.
      static PostgresServerHolder holder;
      if (!holder.server->running()) GTEST_SKIP() << holder.server->skipReason;
      // A fresh database per test.
      auto admin = OpenStore(holder.server->address);
      ASSERT_TRUE(admin) << admin.error();
      address_ = holder.server->address;
      ResetPostgres();
    } else {
      std::string pattern = (fs::temp_directory_path() / "lashline-store-XXXXXX").string();
      folder_ = ::mkdtemp(pattern.data());
      address_ = "sqlite:" + (folder_ / "events.db").string();
    }
  }
  void TearDown() override {
    // The folder is set only for SQLite; it stays empty for PostgreSQL and for a skipped test.
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  // Gives null after a failed open, with the reason already reported, so callers assert on the
  // pointer before using it.
  std::unique_ptr<Store> Open() {
    auto store = OpenStore(address_);
    EXPECT_TRUE(store) << store.error();
    return store ? std::move(store).value() : nullptr;
  }
  void ResetPostgres();

  struct PostgresServerHolder {
    std::unique_ptr<testing::PostgresServer> server = std::make_unique<testing::PostgresServer>();
  };
  fs::path folder_;
  std::string address_;
};

// Opening a store first makes sure level_events exists, as the command would fail on a new
// database. TRUNCATE removes the rows and leaves the tables in place.
void StoreTest::ResetPostgres() {
  // Drop through a store's own connection: the tables are the schema's.
  // Reopening migrates again; the table is emptied by deleting every install's events.
  ASSERT_TRUE(OpenStore(address_));
  // The single quotes keep the shell from reading the & in the address as the end of the command.
  const std::string command =
      "psql -q -d '" + address_ + "' -c 'TRUNCATE level_events' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST_P(StoreTest, CountsEachEventOnceHoweverOftenItComes) {
  auto store = Open();
  ASSERT_TRUE(store);
  for (const auto& batch : Players()) {
    InsertResult first = store->Insert(batch);
    EXPECT_EQ(first.accepted, static_cast<int64_t>(batch.size()));
    EXPECT_EQ(first.duplicates, 0);
  }
  // A batch sent again (its answer was lost), and one half old, half new.
  InsertResult again = store->Insert(Players()[0]);
  EXPECT_EQ(again.accepted, 0);
  EXPECT_EQ(again.duplicates, 6);
  // Sequence 1 of C is already stored and sequence 2 is new, so one event of the batch is accepted
  // and one is a duplicate.
  auto mixed = Players()[2];
  mixed.push_back(Event(kC, 2, EventKind::Failed, 1, "Level_1F"));
  InsertResult half = store->Insert(mixed);
  EXPECT_EQ(half.accepted, 1);
  EXPECT_EQ(half.duplicates, 1);

  // Level 1: A, B and C start, A and B win, and C's loss comes from the mixed batch. Level 2: A
  // starts twice and loses twice, B starts once and wins. B has no events after winning level 2
  // and still does not count as stopped there.
  const std::vector<FunnelRow> rows = store->Funnel();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].level, 1);
  EXPECT_EQ(rows[0].levelTemplate, "Level_1F");
  EXPECT_EQ(rows[0].starts, 3);
  EXPECT_EQ(rows[0].wins, 2);
  EXPECT_EQ(rows[0].losses, 1);
  EXPECT_EQ(rows[0].stopped, 1);  // C
  EXPECT_EQ(rows[1].level, 2);
  EXPECT_EQ(rows[1].starts, 3);
  EXPECT_EQ(rows[1].wins, 1);
  EXPECT_EQ(rows[1].losses, 2);
  EXPECT_EQ(rows[1].stopped, 1);  // A
}

// The inner block destroys the first store, so the second one has to find the events on disk or in
// the server. Four duplicates show that all of B's events were kept.
TEST_P(StoreTest, KeepsItsEventsAndSchemaAcrossRestarts) {
  {
    auto store = Open();
    ASSERT_TRUE(store);
    store->Insert(Players()[1]);
  }
  auto store = Open();
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->Healthy());
  EXPECT_EQ(store->Insert(Players()[1]).duplicates, 4);
  EXPECT_EQ(store->Funnel().size(), 2u);
}

// SetUp compares the parameter with "postgresql"; any other value takes the SQLite branch.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "postgresql"));

TEST(SqliteStore, RefusesADatabaseFromANewerCollectorAndABadAddress) {
  std::string pattern = (fs::temp_directory_path() / "lashline-store-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const std::string file = (folder / "events.db").string();
  {
    auto first = OpenStore("sqlite:" + file);
    ASSERT_TRUE(first) << first.error();
  }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // Written past the store, straight into the file, to stand for a collector with a later schema.
  // The first store is closed by then and has created the table.
  sqlite3_exec(db, "INSERT INTO collector_schema (version) VALUES (99)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto newer = OpenStore("sqlite:" + file);
  ASSERT_FALSE(newer);
  EXPECT_NE(newer.error().find("newer"), std::string::npos) << newer.error();
  // In turn: no scheme, a scheme without a path, an unknown scheme, and a folder that does not
  // exist, which SQLite will not create.
  for (const char* bad : {"events.db", "sqlite:", "mysql://x", "sqlite:/no/such/folder/x.db"}) {
    auto refused = OpenStore(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_FALSE(refused.error().empty()) << bad;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace collect
