/*
 * Take refills a bucket only when its install is seen again, from the time passed since, so no
 * timer runs. Prune is called from Take alone, with mutex_ already held, when a new install
 * arrives at a full table.
 */
#include "collect/rate_limiter.h"

#include <algorithm>
#include <vector>

namespace collect {

bool RateLimiter::Take(const std::string& install, size_t events, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto found = buckets_.find(install);
  if (found == buckets_.end()) {
    if (buckets_.size() >= settings_.maxInstalls) Prune(now);
    found = buckets_.emplace(install, Bucket{settings_.burst, now}).first;
  }
  Bucket& bucket = found->second;
  const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
  // The default `now` is read before the lock is won, so it can be earlier than the stored time;
  // the bucket then stays as it is.
  if (elapsed > 0) {
    bucket.tokens = std::min(settings_.burst, bucket.tokens + elapsed * settings_.perSecond);
    bucket.updated = now;
  }
  // A batch larger than `burst` can never pass, however long the install waits.
  if (bucket.tokens < static_cast<double>(events)) return false;
  bucket.tokens -= static_cast<double>(events);
  return true;
}

void RateLimiter::Prune(Clock::time_point now) {
  // Seconds for an empty bucket to fill: 2000 / 50 = 40 by default. Forgetting an install after
  // that loses nothing, as a new bucket starts full.
  const double refill = settings_.burst / std::max(settings_.perSecond, 1e-9);
  std::erase_if(buckets_, [&](const auto& entry) {
    return std::chrono::duration<double>(now - entry.second.updated).count() >= refill;
  });
  if (buckets_.size() < settings_.maxInstalls) return;
  std::vector<Clock::time_point> times;
  times.reserve(buckets_.size());
  for (const auto& [install, bucket] : buckets_) times.push_back(bucket.updated);
  auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  const Clock::time_point cut = *middle;
  // Ties with the median go too, so more than half may be dropped.
  std::erase_if(buckets_, [&](const auto& entry) { return entry.second.updated <= cut; });
}

}  // namespace collect
