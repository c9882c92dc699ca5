// Problem: the same schema and the same exactly-once rule on a server that
// several collectors share. Approach: libpq, one connection per store; a
// batch is one multi-row INSERT ... ON CONFLICT DO NOTHING whose text holds
// only placeholders ($1, $2, ...; the values travel as parameters), so one
// round trip writes a batch in its own implicit transaction, and the
// command's row count says how many were new. The schema is created under
// an advisory lock, so collectors starting together do not race.
#include <libpq-fe.h>

#include <map>

#include "collect/schema.h"
#include "collect/store.h"

namespace collect {

namespace {

// Counts the bound values per event, not the columns written: received_at is left out because the
// server's clock fills it. PostgresStore::Insert must push exactly this many values per event, in
// the order of the column list below.
constexpr int kColumns = 7;

/// The statement for a batch of `rows` events.
std::string InsertText(size_t rows) {
  std::string sql =
      "INSERT INTO level_events (install, seq, session, kind, level, template, game_time, "
      "received_at) VALUES ";
  // Numbering runs on across rows: a batch of two uses $1 to $7 for the first event and $8 to $14
  // for the second, matching the flat list Insert builds.
  int parameter = 1;
  for (size_t r = 0; r < rows; ++r) {
    sql += r ? ",(" : "(";
    for (int c = 0; c < kColumns; ++c) {
      sql += "$" + std::to_string(parameter++);
      // Counted from zero, 1, 4 and 6 are seq, level and game_time. The values travel as text with
      // no types given, so the casts name the type of the columns that are not text.
      sql += c == 1 ? "::bigint," : c == 4 ? "::integer," : c == 6 ? "::double precision," : ",";
    }
    sql += "extract(epoch from now())::bigint)";
  }
  return sql + " ON CONFLICT (install, seq) DO NOTHING";
}

// Owns one PGresult, so a throw cannot leak it; copying is deleted because two owners would clear
// it twice. A null result, which libpq returns when it cannot build one, reads as a failed status,
// and PQclear accepts it.
class Result {
 public:
  explicit Result(PGresult* result) : result_(result) {}
  ~Result() { PQclear(result_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  PGresult* get() const { return result_; }
  bool ok() const {
    const ExecStatusType status = PQresultStatus(result_);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }

 private:
  PGresult* result_;
};

class PostgresStore final : public Store {
 public:
  explicit PostgresStore(PGconn* connection) : connection_(connection) {}
  ~PostgresStore() override { PQfinish(connection_); }

  // Returns an empty string on success, else the reason. Table creation, version check and version
  // row share one transaction, so a refusal or failure leaves the schema as it was, and ending the
  // transaction releases the advisory lock.
  std::string Open() {
    // Without this, each CREATE ... IF NOT EXISTS that finds its object raises a notice, which
    // libpq prints to stderr by default.
    Result quiet(PQexec(connection_, "SET client_min_messages = warning"));
    try {
      Exec("BEGIN");
      Exec("SELECT pg_advisory_xact_lock(727001)");  // one collector migrates at a time
      for (const char* statement : schema::kCreate) Exec(statement);
      Result read(PQexec(connection_, "SELECT MAX(version) FROM collector_schema"));
      if (!read.ok()) throw StoreError(Error("reading the schema version"));
      // MAX over an empty table still gives one row, holding NULL. A new database therefore reads
      // as -1, below any real version, and gets its version row further down.
      const int version =
          PQgetisnull(read.get(), 0, 0) ? -1 : std::atoi(PQgetvalue(read.get(), 0, 0));
      if (version > kSchemaVersion) {
        Exec("ROLLBACK");
        return "the database holds schema version " + std::to_string(version) +
               ", newer than this collector's " + std::to_string(kSchemaVersion);
      }
      if (version < kSchemaVersion) {
        const std::string value = std::to_string(kSchemaVersion);
        const char* values[] = {value.c_str()};
        Result write(PQexecParams(connection_,
                                  "INSERT INTO collector_schema (version) VALUES ($1::integer)", 1,
                                  nullptr, values, nullptr, nullptr, 0));
        if (!write.ok()) throw StoreError(Error("writing the schema version"));
      }
      Exec("COMMIT");
    } catch (const StoreError& e) {
      // The exception already carries the server's message, copied before this command replaces it
      // on the connection.
      Result rollback(PQexec(connection_, "ROLLBACK"));
      return e.what();
    }
    return {};
  }

  InsertResult Insert(const std::vector<LevelEvent>& events) override {
    std::vector<std::string> text;
    text.reserve(events.size() * kColumns);
    for (const LevelEvent& e : events) {
      text.push_back(e.install);
      text.push_back(std::to_string(e.sequence));
      text.push_back(e.session);
      text.push_back(std::string(EventKindName(e.kind)));
      text.push_back(std::to_string(e.level));
      text.push_back(e.levelTemplate);
      char time[32];
      // 17 significant digits bring any double back unchanged. The longest such text, like
      // -1.7976931348623157e+308, is 24 characters, so 32 bytes hold it.
      std::snprintf(time, sizeof time, "%.17g", e.gameTime);
      text.push_back(time);
    }
    // These pointers reach into the strings of `text`, so they are taken only once it is complete;
    // a later push_back or edit could leave them dangling.
    std::vector<const char*> values;
    values.reserve(text.size());
    for (const std::string& t : text) values.push_back(t.c_str());
    // The first batch of a given size finds an empty string here and builds the text; later ones
    // reuse it. Only the text is kept, not a statement prepared on the server.
    std::string& sql = statements_[events.size()];
    if (sql.empty()) sql = InsertText(events.size());
    Result result(PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
    if (!result.ok()) {
      if (PQstatus(connection_) != CONNECTION_OK) PQreset(connection_);
      throw StoreError(Error("inserting a batch"));
    }
    InsertResult counts;
    // The command's count leaves out rows skipped by the conflict rule, including an event
    // repeated within the batch. If 10 events are sent and 7 are new, it reads "7", giving 7
    // accepted and 3 duplicates.
    counts.accepted = std::atoll(PQcmdTuples(result.get()));
    counts.duplicates = static_cast<int64_t>(events.size()) - counts.accepted;
    return counts;
  }

  std::vector<FunnelRow> Funnel() override {
    std::vector<FunnelRow> rows;
    Result counts(PQexec(connection_, schema::kCounts));
    if (!counts.ok()) throw StoreError(Error("reading the funnel"));
    for (int r = 0; r < PQntuples(counts.get()); ++r) {
      FunnelRow row;
      row.level = std::atoi(PQgetvalue(counts.get(), r, 0));
      row.levelTemplate = PQgetvalue(counts.get(), r, 1);
      row.starts = std::atoll(PQgetvalue(counts.get(), r, 2));
      row.wins = std::atoll(PQgetvalue(counts.get(), r, 3));
      row.losses = std::atoll(PQgetvalue(counts.get(), r, 4));
      rows.push_back(std::move(row));
    }
    Result stopped(PQexec(connection_, schema::kStopped));
    if (!stopped.ok()) throw StoreError(Error("reading the funnel"));
    for (int r = 0; r < PQntuples(stopped.get()); ++r) {
      const int32_t level = std::atoi(PQgetvalue(stopped.get(), r, 0));
      const std::string levelTemplate = PQgetvalue(stopped.get(), r, 1);
      // Both level and template must match, since one level number can appear with several
      // templates. Rows that no stopped group matches keep 0.
      for (FunnelRow& row : rows) {
        if (row.level == level && row.levelTemplate == levelTemplate)
          row.stopped = std::atoll(PQgetvalue(stopped.get(), r, 2));
      }
    }
    return rows;
  }

  // A failed probe reconnects but still answers false; it is the next call that can report the
  // recovery.
  bool Healthy() override {
    Result result(PQexec(connection_, "SELECT 1"));
    if (result.ok()) return true;
    PQreset(connection_);
    return false;
  }
  std::string kind() const override { return "postgresql"; }

 private:
  std::string Error(const std::string& step) const {
    std::string message = PQerrorMessage(connection_);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    return "postgresql: " + step + ": " + message;
  }
  // For statements whose rows are not needed; the SQL itself names the step in the error. Inside
  // Open a throw leads to the ROLLBACK, without which the server would refuse every further
  // statement of the failed transaction.
  void Exec(const char* sql) {
    Result result(PQexec(connection_, sql));
    if (!result.ok()) throw StoreError(Error(sql));
  }

  PGconn* connection_;
  std::map<size_t, std::string> statements_;  // the insert's text by batch size
};

}  // namespace

engine::Result<std::unique_ptr<Store>> OpenPostgresStore(const std::string& connection) {
  PGconn* pg = PQconnectdb(connection.c_str());
  if (!pg || PQstatus(pg) != CONNECTION_OK) {
    // The text belongs to the connection, so it is copied before PQfinish frees it. PQconnectdb
    // gives null only when it cannot allocate, and PQfinish accepts null.
    std::string message = pg ? PQerrorMessage(pg) : "out of memory";
    while (!message.empty() && message.back() == '\n') message.pop_back();
    PQfinish(pg);
    return engine::Fail("postgresql: cannot connect: " + message);
  }
  // From here the store owns the connection, so the early return below closes it too.
  auto store = std::make_unique<PostgresStore>(pg);
  if (std::string why = store->Open(); !why.empty()) return engine::Fail(std::move(why));
  return store;
}

}  // namespace collect
