// Where the collector keeps the level events, and the funnel read from them.
//
// One schema for every store: a table of events keyed by (install,
// sequence), so an event sent twice is kept once, and a table holding the
// schema's version, created or migrated when the store opens. A batch is
// written in one transaction: Insert returns only after the commit, and a
// failure leaves nothing of the batch behind. Every value reaches the
// database as a bound parameter.
//
// Chosen by address: "sqlite:FILE" (embedded; WAL) or
// "postgresql://..." / "postgres://..." (a libpq connection string).
// A store is used by one thread at a time (the server holds a lock).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "collect/event_batch.h"
#include "platform/log/result.h"

namespace collect {

struct InsertResult {
  int64_t accepted = 0;    // new events
  int64_t duplicates = 0;  // (install, sequence) already stored
};

/// The figures of one level number played with one template.
struct FunnelRow {
  int32_t level = 0;
  std::string levelTemplate;
  int64_t starts = 0;
  int64_t wins = 0;
  int64_t losses = 0;
  /// Installs whose last event is at this level and not a win: they started
  /// it (or lost it) and never came back.
  int64_t stopped = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  /// Writes the batch in one transaction. Throws StoreError on failure
  /// (nothing of the batch is then stored).
  virtual InsertResult Insert(const std::vector<LevelEvent>& events) = 0;
  /// Rows by level number, then template.
  virtual std::vector<FunnelRow> Funnel() = 0;
  /// Whether the database answers.
  virtual bool Healthy() = 0;
  /// "sqlite" or "postgresql".
  virtual std::string kind() const = 0;
};

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The schema version this collector writes.
inline constexpr int kSchemaVersion = 1;

/// Opens (creating or migrating the schema) the store at `address`, or says
/// why it cannot.
engine::Result<std::unique_ptr<Store>> OpenStore(const std::string& address);

engine::Result<std::unique_ptr<Store>> OpenSqliteStore(const std::string& file);
engine::Result<std::unique_ptr<Store>> OpenPostgresStore(const std::string& connection);

}  // namespace collect
