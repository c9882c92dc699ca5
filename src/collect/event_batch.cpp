// Problem: the events address is open to anyone who has read the page.
// Approach: parse with the engine's checked reader (nesting bounded, no
// key given twice, no number beyond a double), then check each field's type and range by
// hand, so every refusal names the event and the field.
#include "collect/event_batch.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/json/json_text.h"

namespace collect {

namespace {

using Json = nlohmann::json;

// Allowing lower case only gives each id a single spelling, so ids can be compared as plain
// strings, as ParseBatch does with the install.
bool IsHex16(const std::string& text) {
  if (text.size() != 16) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsTemplateName(const std::string& text) {
  if (text.size() > 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'))
      return false;
  }
  return true;
}

/// A name from the body as it may be echoed in a reply and a log line:
/// printable ASCII only, at most 64 characters.
std::string Shown(const std::string& name) {
  std::string shown;
  for (char c : name.substr(0, 64)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
  return shown;
}

// Up to 2^53 a double holds each whole number exactly, so a sender that counts in doubles loses no
// step.
constexpr int64_t kMaxSequence = int64_t{1} << 53;
constexpr int64_t kMaxLevel = 1'000'000;

// Returns "" when the item is a valid event, else the reason without the event's number, which
// ParseBatch puts in front. `kind` is set along the way and the other fields at the end, so
// `event` is of use only on success.
std::string ReadEvent(const Json& item, LevelEvent& event) {
  if (!item.is_object()) return "not an object";
  static constexpr const char* kFields[] = {"install", "session",  "seq", "kind",
                                            "level",   "template", "time"};
  for (const auto& [key, value] : item.items()) {
    bool known = false;
    for (const char* field : kFields) known = known || key == field;
    // Unknown names are looked for before missing ones, so a misspelt "sesion" is reported by its
    // own name and not as a missing 'session'.
    if (!known) return "unknown field '" + Shown(key) + "'";
  }
  for (const char* field : kFields) {
    // The reads below use operator[] on a const object, which is undefined for a key that is not
    // there. This loop is what makes them valid.
    if (!item.contains(field)) return std::string("missing field '") + field + "'";
  }
  const Json& install = item["install"];
  // The type test has to come first, since get_ref throws when the value is not a string.
  if (!install.is_string() || !IsHex16(install.get_ref<const std::string&>()))
    return "'install' must be 16 lower-case hex digits";
  const Json& session = item["session"];
  if (!session.is_string() || !IsHex16(session.get_ref<const std::string&>()))
    return "'session' must be 16 lower-case hex digits";
  const Json& seq = item["seq"];
  // A number held as a double is refused even when it is whole. A value stored as unsigned is also
  // compared without conversion, so one too large for int64_t is refused whatever the conversion
  // makes of it.
  if (!seq.is_number_integer() || seq.get<int64_t>() < 1 || seq.get<int64_t>() > kMaxSequence ||
      (seq.is_number_unsigned() && seq.get<uint64_t>() > static_cast<uint64_t>(kMaxSequence)))
    return "'seq' must be a whole number from 1 to 2^53";
  const Json& kind = item["kind"];
  if (!kind.is_string()) return "'kind' must be \"start\", \"complete\" or \"failed\"";
  const std::string& kindText = kind.get_ref<const std::string&>();
  if (kindText == "start") {
    event.kind = EventKind::Start;
  } else if (kindText == "complete") {
    event.kind = EventKind::Complete;
  } else if (kindText == "failed") {
    event.kind = EventKind::Failed;
  } else {
    return "'kind' must be \"start\", \"complete\" or \"failed\"";
  }
  const Json& level = item["level"];
  // The upper bound also makes the later cast to int32_t lossless.
  if (!level.is_number_integer() || level.get<int64_t>() < 1 || level.get<int64_t>() > kMaxLevel ||
      (level.is_number_unsigned() && level.get<uint64_t>() > static_cast<uint64_t>(kMaxLevel)))
    return "'level' must be a whole number from 1 to 1000000";
  const Json& levelTemplate = item["template"];
  if (!levelTemplate.is_string() || !IsTemplateName(levelTemplate.get_ref<const std::string&>()))
    return "'template' must be up to 64 letters, digits or underscores";
  const Json& time = item["time"];
  if (!time.is_number() || !std::isfinite(time.get<double>()) || time.get<double>() < 0)
    return "'time' must be a number of seconds, 0 or more";
  event.install = install.get<std::string>();
  event.session = session.get<std::string>();
  event.sequence = seq.get<int64_t>();
  event.level = static_cast<int32_t>(level.get<int64_t>());
  event.levelTemplate = levelTemplate.get<std::string>();
  event.gameTime = time.get<double>();
  return {};
}

}  // namespace

std::string_view EventKindName(EventKind kind) {
  switch (kind) {
    case EventKind::Start:
      return "start";
    case EventKind::Complete:
      return "complete";
    case EventKind::Failed:
      return "failed";
  }
  // Reached only by a value outside the three kinds. The names must match the words ReadEvent
  // accepts.
  return "start";
}

// Clears `events` at the start and again on a bad event, so a caller sees a whole batch or an
// empty vector. Collector relies on success meaning at least one event.
std::string ParseBatch(std::string_view body, std::vector<LevelEvent>& events) {
  events.clear();
  // A valid batch nests three deep: the object, its array and an event in it.
  auto parsed = engine::ParseJsonText(body, {.maxDepth = 4});
  if (const auto* error = std::get_if<engine::JsonTextError>(&parsed))
    return "the body is not usable JSON: " + error->Describe();
  const Json& document = std::get<Json>(parsed);
  if (!document.is_object()) return "the body must be a JSON object {\"events\":[...]}";
  for (const auto& [key, value] : document.items()) {
    if (key != "events") return "unknown field '" + Shown(key) + "'";
  }
  const auto found = document.find("events");
  if (found == document.end() || !found->is_array()) return "'events' must be an array";
  if (found->empty()) return "'events' is empty";
  // Tested before the reserve and the loop, so an oversized batch costs no work per event.
  if (found->size() > kMaxEvents)
    return "more than " + std::to_string(kMaxEvents) + " events in one batch";
  events.reserve(found->size());
  for (size_t i = 0; i < found->size(); ++i) {
    LevelEvent event;
    if (std::string problem = ReadEvent((*found)[i], event); !problem.empty()) {
      events.clear();
      // Events are counted from 1 in messages: a fault at index 2 reads "event 3: ...".
      return "event " + std::to_string(i + 1) + ": " + problem;
    }
    // Comparing with the first event is enough to prove that all installs are equal. The rate
    // limit depends on it, since it is charged to the first event's install.
    if (!events.empty() && event.install != events.front().install) {
      events.clear();
      return "event " + std::to_string(i + 1) + ": a batch holds the events of one install";
    }
    events.push_back(std::move(event));
  }
  return {};
}

}  // namespace collect
