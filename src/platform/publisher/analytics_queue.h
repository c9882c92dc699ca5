// The queue of level events on their way to a collector.
//
// Each event carries what the collector needs to count it exactly once: the
// install id (64 random bits made once and kept), the session id (64 random
// bits per run) and a sequence number per install, 1, 2, 3... The queue is
// bounded (kMaxEvents; the oldest go first, and the count of dropped events
// is kept) and may live in a file of its own, beside the settings, so that
// what a run could not deliver is sent by the next run. The file holds one
// JSON object:
//
//   {"install_high":H,"install_low":L,"next_sequence":N,"events":[{...},...]}
//
// with the install id as two 32-bit integers, and is written atomically
// (a temporary file in the same folder, flushed, renamed over it). A file
// that cannot be read as such is set aside ("<file>.corrupt"), named in the
// returned problem, and the queue starts afresh. Without a file everything
// is in memory and the install id is new each run.
//
// Not thread-safe: the delivery guards it with its own lock.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillfen::SorbSDK::Analytics {

/// One level event as it is sent.
struct QueuedEvent {
  uint64_t sequence = 0;
  std::string kind;           // "start", "complete", "failed"
  int32_t level = 0;          // one-based level number
  std::string levelTemplate;  // "Level_1F"; "" when no level is loaded
  double gameTime = 0;        // seconds of game time since the start of the run
  std::string session;        // 16 hex digits
};

class EventQueue {
 public:
  static constexpr size_t kMaxEvents = 5000;
  /// Bytes above which a queue file is taken as corrupt.
  static constexpr uintmax_t kMaxFileBytes = 4u << 20;

  /// In memory, with a fresh install id.
  EventQueue();
  /// Loaded from `file` when it is there; `problem` (if given) receives a
  /// line describing a file that could not be used.
  explicit EventQueue(std::filesystem::path file, std::string* problem = nullptr);

  uint64_t installId() const { return installId_; }
  /// "0123456789abcdef".
  std::string installIdText() const;

  /// Appends an event, giving it the next sequence number. Over the bound
  /// the oldest event is dropped.
  const QueuedEvent& Push(QueuedEvent event);
  /// Up to `count` events from the front.
  std::vector<QueuedEvent> Front(size_t count) const;
  /// Removes the front events with sequence numbers up to `lastSequence`.
  void Acknowledge(uint64_t lastSequence);

  size_t size() const { return events_.size(); }
  bool empty() const { return events_.empty(); }
  uint64_t dropped() const { return dropped_; }
  bool persistent() const { return file_.has_value(); }

  /// Writes the file (no-op in memory). False with `problem` set on failure.
  bool Save(std::string* problem = nullptr) const;

  /// The batch the collector takes: {"events":[{"install":..,"session":..,"seq":..,
  /// "kind":..,"level":..,"template":..,"time":..},...]}.
  std::string BatchJson(const std::vector<QueuedEvent>& batch) const;

  /// 16 lower-case hex digits.
  static std::string HexId(uint64_t id);
  /// 64 bits from the system's random source.
  static uint64_t RandomId();

 private:
  void Load(std::string* problem);

  std::optional<std::filesystem::path> file_;
  uint64_t installId_ = 0;
  uint64_t nextSequence_ = 1;
  uint64_t dropped_ = 0;
  std::deque<QueuedEvent> events_;
};

}  // namespace Quillfen::SorbSDK::Analytics
