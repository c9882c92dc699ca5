// The one schema of every store, and the funnel's queries, in SQL both
// SQLite and PostgreSQL read. Version 1: the events keyed by (install, seq).
// A later version adds its steps here and bumps kSchemaVersion (store.h).
#pragma once

namespace collect::schema {

inline const char* const kCreate[] = {
    "CREATE TABLE IF NOT EXISTS collector_schema (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS level_events ("
    " install TEXT NOT NULL, seq BIGINT NOT NULL, session TEXT NOT NULL, kind TEXT NOT NULL,"
    " level INTEGER NOT NULL, template TEXT NOT NULL, game_time DOUBLE PRECISION NOT NULL,"
    " received_at BIGINT NOT NULL, PRIMARY KEY (install, seq))",
    "CREATE INDEX IF NOT EXISTS level_events_by_level ON level_events (level, template)",
};

/// level, template, starts, wins, losses.
inline constexpr const char* kCounts =
    "SELECT level, template, SUM(CASE WHEN kind = 'start' THEN 1 ELSE 0 END), "
    "SUM(CASE WHEN kind = 'complete' THEN 1 ELSE 0 END), "
    "SUM(CASE WHEN kind = 'failed' THEN 1 ELSE 0 END) "
    "FROM level_events GROUP BY level, template ORDER BY level, template";

/// level, template, installs whose last event is there and not a win.
inline constexpr const char* kStopped =
    "SELECT e.level, e.template, COUNT(*) FROM level_events e "
    "JOIN (SELECT install, MAX(seq) AS seq FROM level_events GROUP BY install) last "
    "ON e.install = last.install AND e.seq = last.seq WHERE e.kind <> 'complete' "
    "GROUP BY e.level, e.template";

}  // namespace collect::schema
