// Events per install over time: a token bucket per install id, so one
// install (or someone posing as one) cannot fill the store. A bucket holds
// `burst` events and refills at `perSecond`; a batch passes only whole.
// At most `maxInstalls` buckets are kept: over that, full buckets (installs
// that have been quiet long enough) are forgotten first, and if none is full
// the oldest-touched half goes. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace collect {

class RateLimiter {
 public:
  struct Settings {
    double perSecond = 50;  // events per second per install
    double burst = 2000;    // events an install may send at once
    size_t maxInstalls = 200'000;
  };
  using Clock = std::chrono::steady_clock;

  explicit RateLimiter(Settings settings) : settings_(settings) {}

  /// Takes `events` from the install's bucket; false (taking nothing) when
  /// they do not fit now.
  bool Take(const std::string& install, size_t events, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };
  void Prune(Clock::time_point now);

  Settings settings_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace collect
