// A batch of level events as the game sends it, read without trusting it.
//
//   {"events":[{"install":"0123456789abcdef","session":"fedcba9876543210",
//               "seq":1,"kind":"start","level":1,"template":"Level_1F","time":0.5},...]}
//
// Every field is required and checked: install and session are 16 lower-case
// hex digits, seq a whole number 1..2^53, kind "start", "complete" or
// "failed", level a whole number 1..1,000,000, template up to 64 letters,
// digits or underscores (empty when no level was loaded), time a finite
// number of seconds, 0 or more. Any other field, at either level, is refused
// by name. A batch holds 1..kMaxEvents events, all of one install.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace collect {

enum class EventKind { Start, Complete, Failed };
/// "start", "complete", "failed".
std::string_view EventKindName(EventKind kind);

struct LevelEvent {
  std::string install;
  std::string session;
  int64_t sequence = 0;
  EventKind kind = EventKind::Start;
  int32_t level = 0;
  std::string levelTemplate;
  double gameTime = 0;
};

inline constexpr size_t kMaxEvents = 1000;

/// Reads `body` into `events`; returns "" or, on the first problem, a line
/// naming it ("event 3: unknown field 'x'"), with `events` then empty.
std::string ParseBatch(std::string_view body, std::vector<LevelEvent>& events);

}  // namespace collect
