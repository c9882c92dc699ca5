// Problem: thousands of small batches a second into one embedded file,
// with a killed collector losing no answered batch. Approach: WAL with
// synchronous=NORMAL (a commit survives the process being killed; only a
// power cut may take the last ones), one BEGIN IMMEDIATE ... COMMIT per
// batch, statements prepared once, and INSERT ... ON CONFLICT DO NOTHING
// counting the rows it added. The WAL is copied back into the database by a
// thread of the store's own, on a connection of its own, four times a
// second (a passive checkpoint, which never holds a writer up); otherwise
// every thousandth commit would do it and its reply would wait for it. The
// writer's own checkpoint stays as a backstop at a much longer WAL.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "collect/schema.h"
#include "collect/store.h"

namespace collect {

namespace {

// Insert binds the seven parameters in this order. strftime returns text, which the integer
// affinity of received_at turns into a number.
constexpr const char* kInsert =
    "INSERT INTO level_events (install, seq, session, kind, level, template, game_time, "
    "received_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, strftime('%s','now')) "
    "ON CONFLICT (install, seq) DO NOTHING";

// Two threads work here, each on its own connection: the caller's on db_, opened without SQLite's
// own mutex, and the checkpointer's on one that Checkpoint opens. They share only the file name,
// which never changes, and the stop flag with its mutex and condition variable.
class SqliteStore final : public Store {
 public:
  SqliteStore(sqlite3* db, std::string file) : db_(db), file_(std::move(file)) {}
  // The thread is joined first because it uses this object's members; it is not joinable if Open
  // failed before starting it. The insert is finalized before the close, since sqlite3_close
  // refuses a connection that still has statements.
  ~SqliteStore() override {
    if (checkpointer_.joinable()) {
      {
        // Setting the flag under the mutex keeps the wake-up from falling between the
        // checkpointer's test of it and its sleep.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
      }
      stop_.notify_all();
      checkpointer_.join();
    }
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }

  std::string Open() {
    sqlite3_busy_timeout(db_, 5000);
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                               "PRAGMA wal_autocheckpoint=20000"}) {
      if (sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) return Error(pragma);
    }
    // Takes the write lock at once, so of two processes opening the same file the second waits and
    // then reads the version the first committed.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      return Error("BEGIN");
    for (const char* statement : schema::kCreate) {
      if (sqlite3_exec(db_, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The message is copied before ROLLBACK, which would overwrite the connection's last
        // error.
        std::string why = Error("creating the schema");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return why;
      }
    }
    // Stays -1 for a new database, where MAX over the empty table gives NULL; the version row is
    // then written below.
    int64_t version = -1;
    {
      sqlite3_stmt* read = nullptr;
      sqlite3_prepare_v2(db_, "SELECT MAX(version) FROM collector_schema", -1, &read, nullptr);
      if (read && sqlite3_step(read) == SQLITE_ROW && sqlite3_column_type(read, 0) != SQLITE_NULL)
        version = sqlite3_column_int64(read, 0);
      sqlite3_finalize(read);
    }
    if (version > kSchemaVersion) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return "the database holds schema version " + std::to_string(version) +
             ", newer than this collector's " + std::to_string(kSchemaVersion);
    }
    if (version < kSchemaVersion) {
      sqlite3_stmt* write = nullptr;
      sqlite3_prepare_v2(db_, "INSERT INTO collector_schema (version) VALUES (?1)", -1, &write,
                         nullptr);
      sqlite3_bind_int(write, 1, kSchemaVersion);
      const bool ok = write && sqlite3_step(write) == SQLITE_DONE;
      sqlite3_finalize(write);
      if (!ok) {
        std::string why = Error("writing the schema version");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return why;
      }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return Error("COMMIT");
    // Compiling the insert needs the table to exist, so this follows the schema's commit.
    if (sqlite3_prepare_v2(db_, kInsert, -1, &insert_, nullptr) != SQLITE_OK)
      return Error("preparing the insert");
    // Started last, so none of the failure returns above leaves a thread running.
    checkpointer_ = std::thread([this] { Checkpoint(); });
    return {};
  }

  InsertResult Insert(const std::vector<LevelEvent>& events) override {
    InsertResult result;
    // Outside the try block: if this fails, no transaction was opened and there is nothing to roll
    // back.
    Exec("BEGIN IMMEDIATE");
    try {
      for (const LevelEvent& e : events) {
        // A statement that has been stepped refuses new bindings until it is reset.
        sqlite3_reset(insert_);
        // SQLITE_STATIC makes SQLite read the caller's bytes without copying them, so they must
        // last until the step below. Pointers left over from the last event do no harm, because
        // each parameter is bound again before the next step.
        sqlite3_bind_text(insert_, 1, e.install.data(), static_cast<int>(e.install.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(insert_, 2, e.sequence);
        sqlite3_bind_text(insert_, 3, e.session.data(), static_cast<int>(e.session.size()),
                          SQLITE_STATIC);
        const std::string_view kind = EventKindName(e.kind);
        sqlite3_bind_text(insert_, 4, kind.data(), static_cast<int>(kind.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert_, 5, e.level);
        sqlite3_bind_text(insert_, 6, e.levelTemplate.data(),
                          static_cast<int>(e.levelTemplate.size()), SQLITE_STATIC);
        sqlite3_bind_double(insert_, 7, e.gameTime);
        if (sqlite3_step(insert_) != SQLITE_DONE) throw StoreError(Error("inserting an event"));
        // An insert skipped by the conflict rule changes 0 rows, so an event repeated within the
        // batch also counts as a duplicate.
        if (sqlite3_changes(db_) > 0)
          ++result.accepted;
        else
          ++result.duplicates;
      }
      sqlite3_reset(insert_);
      Exec("COMMIT");
    } catch (...) {
      // A StoreError took its message when it was built, so neither the reset nor the rollback can
      // replace it.
      sqlite3_reset(insert_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    return result;
  }

  std::vector<FunnelRow> Funnel() override {
    std::vector<FunnelRow> rows;
    Query(schema::kCounts, [&](sqlite3_stmt* s) {
      FunnelRow row;
      row.level = sqlite3_column_int(s, 0);
      row.levelTemplate = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      row.starts = sqlite3_column_int64(s, 2);
      row.wins = sqlite3_column_int64(s, 3);
      row.losses = sqlite3_column_int64(s, 4);
      rows.push_back(std::move(row));
    });
    // Each group here also exists among the rows above, because both queries group the same table
    // by level and template; rows without a match keep 0.
    Query(schema::kStopped, [&](sqlite3_stmt* s) {
      const int32_t level = sqlite3_column_int(s, 0);
      const std::string levelTemplate = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      for (FunnelRow& row : rows) {
        if (row.level == level && row.levelTemplate == levelTemplate)
          row.stopped = sqlite3_column_int64(s, 2);
      }
    });
    return rows;
  }

  bool Healthy() override {
    return sqlite3_exec(db_, "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  std::string kind() const override { return "sqlite"; }

 private:
  std::string Error(const std::string& step) const {
    return "sqlite: " + step + ": " + sqlite3_errmsg(db_);
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw StoreError(Error(sql));
  }
  // Runs `row` on each result row. Text read from a column is valid only until the next step,
  // which is why Funnel copies it into strings.
  template <class Row>
  void Query(const char* sql, Row row) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
      throw StoreError(Error("reading the funnel"));
    // Kept past the loop to tell a normal end, SQLITE_DONE, from an error partway; the throw then
    // keeps Funnel from returning partial figures.
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) throw StoreError(Error("reading the funnel"));
  }

  void Checkpoint() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails, and it must be closed; closing
      // null does nothing.
      sqlite3_close(db);
      return;  // the writer's own checkpoints carry on
    }
    std::unique_lock lock(stopMutex_);
    // The wait gives false after 250 ms, which runs a checkpoint, and true once stopping_ is set,
    // which ends the loop. The flag is tested before sleeping, so a stop requested during a
    // checkpoint is seen at once.
    while (!stop_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
      // Released during the checkpoint so the destructor can set the flag without waiting for the
      // copy.
      lock.unlock();
      // The result is ignored: a passive checkpoint copies what it can, and the next round goes on
      // from there.
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
    sqlite3_close(db);
  }

  sqlite3* db_;
  const std::string file_;
  sqlite3_stmt* insert_ = nullptr;
  std::mutex stopMutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace

engine::Result<std::unique_ptr<Store>> OpenSqliteStore(const std::string& file) {
  sqlite3* db = nullptr;
  // No URI names (the file is a plain path), no following of a symbolic link.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // The message lives in the handle, so it is copied before the close.
    std::string why =
        "sqlite: cannot open " + file + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return engine::Fail(std::move(why));
  }
  // The store now owns the handle, so a failed Open closes it on return.
  auto store = std::make_unique<SqliteStore>(db, file);
  if (std::string why = store->Open(); !why.empty()) return engine::Fail(why + " (" + file + ")");
  return store;
}

}  // namespace collect
