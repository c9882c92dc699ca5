// The collector's HTTP face:
//
//   POST /events/<game key>   a batch (event_batch.h), plain or gzip; 200
//                             {"accepted":A,"duplicates":D} once committed
//   GET  /report              the funnel page     } Authorization:
//   GET  /report.json         the funnel as JSON  } Bearer <report token>
//   GET  /health              200 "ok" while the store answers, else 503
//
// Refusals: 400 a body that is not a valid batch (the reason in
// {"error":...}), 403 another game's key, 413 a body over the cap (the cap
// holds for the unpacked body too), 415 an encoding other than gzip, 429 an
// install over its rate, 401 a report without the token, 503 a store that
// failed (nothing of the batch is kept; the game sends it again). Each
// refusal is also a log line. /events answers any origin (the page is
// served from elsewhere; the key scopes, it does not authenticate).
//
// The collector keeps no state but the rate limiter's, so several may serve
// one PostgreSQL behind a load balancer.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "collect/rate_limiter.h"
#include "collect/store.h"

namespace httplib {
class Server;
}

namespace collect {

struct CollectorOptions {
  std::string gameKey = "lashline";
  std::string reportToken;  // required; the caller makes one when none is given
  size_t maxBodyBytes = 1u << 20;
  RateLimiter::Settings rate;
  /// Where log lines go (one call per line); stderr when empty.
  std::function<void(const std::string&)> log;
};

class Collector {
 public:
  Collector(std::unique_ptr<Store> store, CollectorOptions options);
  ~Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  /// Binds to `host`:`port` (0: a free port); the port, or -1.
  int Bind(const std::string& host, int port);
  /// Serves until Stop(); false when it could not.
  bool Listen();
  /// From any thread.
  void Stop();

 private:
  void Route();
  void Log(const std::string& line);

  std::unique_ptr<Store> store_;
  std::mutex storeMutex_;
  CollectorOptions options_;
  RateLimiter limiter_;
  std::mutex logMutex_;
  std::unique_ptr<httplib::Server> server_;
};

/// 32 hex digits from the system's random source.
std::string MakeToken();

/// Unpacks a gzip body; false when it is not gzip or would unpack to more
/// than `limit` bytes.
bool Gunzip(const std::string& packed, size_t limit, std::string& out, bool& tooLarge);

}  // namespace collect
