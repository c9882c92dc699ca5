// Delivery of level events to a collector, off the frame's path.
//
// Push() only queues (under a lock, no I/O) and returns. Natively a
// background thread sends what is queued in batches (POST of
// EventQueue::BatchJson to the collector's events address), removes a batch
// once the collector has answered 2xx, and saves the queue file after each
// change. No answer, a 408, a 429 or a 5xx keeps the batch and retries after
// a backoff (firstRetry, doubling to longestRetry); another 4xx means the
// collector will never take the batch, so it is dropped with a note. At the
// end (the destructor) the thread goes on sending for up to exitWait, then
// stops and the rest stays in the queue file for the next run. Delivery is
// at least once: the collector counts each (install id, sequence) once.
//
// Natively the game is not linked to libcurl: the delivery loads it by name
// when it is made, so a run that names no collector never maps it. When it
// cannot be loaded the delivery sends nothing but still keeps and saves the
// queue, and says why once (unableToSend).
//
// In the browser build the page does the same in JavaScript: fetch with
// keepalive, navigator.sendBeacon when the page is hidden, the queue in
// localStorage; Push() hands it the event.
//
// The background thread never writes to the game's log; what it has to say
// is collected as notes, which the main thread takes (TakeNotes) and logs.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quillfen::SorbSDK::Analytics {

struct CollectorSettings {
  /// The collector's events address with its game key:
  /// "http://127.0.0.1:8090/events/lashline".
  std::string url;
  /// The queue's own file; none: in memory (a tool run, the benchmark).
  std::optional<std::filesystem::path> queueFile;
  /// The page's localStorage item holding the queue (browser build).
  std::string storageKey = "analytics.queue";
  /// Longest wait at the end for the queue to empty, seconds of real time.
  double exitWaitSeconds = 5;
  /// Events per request.
  size_t batchSize = 100;
  /// Backoff after a failed request, seconds of real time.
  double firstRetrySeconds = 0.25;
  double longestRetrySeconds = 30;
  /// Longest wait for one request's answer, seconds.
  double requestTimeoutSeconds = 5;
};

/// "" when `url` can be a collector's events address (http:// or https://,
/// a host, a path); else why not.
std::string CheckCollectorUrl(const std::string& url);

/// One request: POSTs `body` (JSON) to `url` and returns the HTTP status, or
/// 0 with `error` set when no answer came. Called on the delivery thread.
using PostBatch =
    std::function<int(const std::string& url, const std::string& body, std::string& error)>;

/// The level events' way out.
class EventSink {
 public:
  virtual ~EventSink() = default;
  /// Queues one event; never blocks on the network or the disk.
  virtual void Push(std::string_view kind, int32_t level, std::string levelTemplate,
                    double gameTime) = 0;
  /// Lines for the log since the last call (main thread).
  virtual std::vector<std::string> TakeNotes() = 0;
  /// Why this delivery can send nothing at all, for an error line; "" when
  /// it can. Its events are still queued as when the collector is away.
  virtual std::string unableToSend() const { return {}; }
  /// Sends what it can within the exit wait, then stops; the rest stays
  /// queued. Later pushes are kept for the next run only. The destructor
  /// closes too.
  virtual void Close() {}
};

/// The host's own delivery: libcurl (kCurlLibrary) on a background thread
/// natively, the page's fetch/sendBeacon in the browser.
std::unique_ptr<EventSink> MakeCollectorDelivery(const CollectorSettings& settings);

#if !defined(__EMSCRIPTEN__)
/// The libcurl the native delivery loads.
inline constexpr char kCurlLibrary[] = "libcurl.so.4";

/// The native delivery with a chosen way to send (tests pass their own). An
/// empty `post` sends nothing; `unableToSend` says why.
std::unique_ptr<EventSink> MakeThreadedDelivery(const CollectorSettings& settings, PostBatch post,
                                                std::string unableToSend = {});
/// The native delivery through the libcurl loaded from `library`; when that
/// fails, one that sends nothing and names what failed in unableToSend().
std::unique_ptr<EventSink> MakeCurlDelivery(const CollectorSettings& settings,
                                            const std::string& library);
/// POST through the libcurl loaded from `library` (kept loaded while the
/// returned function lives); empty, with `problem` naming what failed, when
/// it cannot be loaded or lacks a function.
PostBatch LoadCurlPostBatch(const std::string& library, double timeoutSeconds,
                            std::string& problem);
#endif

}  // namespace Quillfen::SorbSDK::Analytics
