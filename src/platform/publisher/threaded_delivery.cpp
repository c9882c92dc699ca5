// Problem: a level event must reach a collector that may be slow, down or
// far away, without the frame ever waiting for it. Approach: the main thread
// appends to a locked queue and signals; one background thread sends the
// front of the queue as a batch, acknowledges it on a 2xx, saves the queue
// file after changes, and backs off on failures. At the end it keeps sending
// until the queue is empty or the exit wait is over. Assumes the collector
// dedups by (install, sequence), so resending a batch whose answer was lost
// is harmless. A delivery given no way to send (libcurl missing) still keeps
// and saves the queue, so the next run that can send delivers it.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/publisher/analytics_delivery.h"
#include "platform/publisher/analytics_queue.h"

namespace Quillfen::SorbSDK::Analytics {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

class ThreadedDelivery final : public EventSink {
 public:
  ThreadedDelivery(const CollectorSettings& settings, PostBatch post, std::string unableToSend)
      : settings_(settings),
        post_(std::move(post)),
        unableToSend_(post_ ? std::string() : std::move(unableToSend)),
        session_(EventQueue::HexId(EventQueue::RandomId())) {
    std::string problem;
    if (settings_.queueFile) {
      queue_ = EventQueue(*settings_.queueFile, &problem);
    }
    if (!problem.empty()) notes_.push_back(problem);
    if (!queue_.empty())
      notes_.push_back("analytics: " + std::to_string(queue_.size()) +
                       " events from an earlier run are queued for " + settings_.url);
    worker_ = std::thread([this] { Run(); });
  }

  ~ThreadedDelivery() override { Close(); }

  void Close() override {
    if (!worker_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      deadline_ = Clock::now() + Seconds(settings_.exitWaitSeconds);
      retryAt_ = Clock::now();  // a last try now, not after a long backoff
    }
    wake_.notify_all();
    worker_.join();
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) {
      notes_.push_back(
          "analytics: " + std::to_string(queue_.size()) + " events not delivered " +
          (queue_.persistent()
               ? "stay queued in " + settings_.queueFile->string() + " for the next run"
               : std::string("are lost (the queue was in memory only)")));
    }
  }

  void Push(std::string_view kind, int32_t level, std::string levelTemplate,
            double gameTime) override {
    QueuedEvent event;
    event.kind = std::string(kind);
    event.level = level;
    event.levelTemplate = std::move(levelTemplate);
    event.gameTime = gameTime;
    event.session = session_;
    {
      std::lock_guard lock(mutex_);
      const uint64_t droppedBefore = queue_.dropped();
      queue_.Push(std::move(event));
      if (queue_.dropped() != droppedBefore && queue_.dropped() == 1)
        notes_.push_back("analytics: the queue is full (" + std::to_string(EventQueue::kMaxEvents) +
                         " events); the oldest are dropped");
      dirty_ = true;
      if (!worker_.joinable() && queue_.persistent()) {
        std::string problem;
        if (!queue_.Save(&problem)) notes_.push_back(problem);
        dirty_ = false;
      }
    }
    wake_.notify_all();
  }

  std::vector<std::string> TakeNotes() override {
    std::lock_guard lock(mutex_);
    return std::exchange(notes_, {});
  }

  std::string unableToSend() const override { return unableToSend_; }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    int failures = 0;
    const bool canSend = static_cast<bool>(post_);
    while (true) {
      const auto sent = [&] { return !canSend || queue_.empty(); };
      const auto ready = [&] {
        return dirty_ || (stopping_ && (sent() || Clock::now() >= deadline_)) ||
               (!sent() && Clock::now() >= retryAt_);
      };
      if (!ready()) {
        auto until = retryAt_;
        if (stopping_) until = std::min(until, deadline_);
        if (sent() && !stopping_)
          wake_.wait(lock, ready);
        else
          wake_.wait_until(lock, until, ready);
      }
      if (dirty_) SaveLocked(lock);
      if (stopping_ && (sent() || Clock::now() >= deadline_)) break;
      if (sent() || Clock::now() < retryAt_) continue;

      const std::vector<QueuedEvent> batch = queue_.Front(settings_.batchSize);
      const std::string body = queue_.BatchJson(batch);
      lock.unlock();
      std::string error;
      const int status = post_(settings_.url, body, error);
      lock.lock();
      if (status >= 200 && status < 300) {
        queue_.Acknowledge(batch.back().sequence);
        dirty_ = true;
        if (failures > 0)
          notes_.push_back("analytics: the collector answers again; sending the queue");
        failures = 0;
        retryAt_ = Clock::now();
      } else if (status >= 400 && status < 500 && status != 408 && status != 429) {
        // The collector will never take these; keeping them would block the queue.
        queue_.Acknowledge(batch.back().sequence);
        dirty_ = true;
        notes_.push_back("analytics: the collector refused " + std::to_string(batch.size()) +
                         " events with HTTP " + std::to_string(status) + "; they are dropped");
      } else {
        if (failures == 0)
          notes_.push_back("analytics: cannot deliver to " + settings_.url + " (" +
                           (status ? "HTTP " + std::to_string(status) : error) +
                           "); the events stay queued and are sent later");
        ++failures;
        double wait = settings_.firstRetrySeconds * std::pow(2.0, std::min(failures - 1, 16));
        wait = std::min(wait, settings_.longestRetrySeconds);
        if (stopping_) wait = std::min(wait, settings_.firstRetrySeconds);
        retryAt_ = Clock::now() + Seconds(wait);
      }
    }
    if (dirty_) SaveLocked(lock);
  }

  /// Saves a copy of the queue with the lock released, so Push never waits on the disk.
  void SaveLocked(std::unique_lock<std::mutex>& lock) {
    dirty_ = false;
    if (!queue_.persistent()) return;
    EventQueue snapshot = queue_;
    lock.unlock();
    std::string problem;
    const bool saved = snapshot.Save(&problem);
    lock.lock();
    if (!saved && problem != lastSaveProblem_) notes_.push_back(problem);
    lastSaveProblem_ = saved ? std::string() : problem;
  }

  const CollectorSettings settings_;
  const PostBatch post_;
  const std::string unableToSend_;
  const std::string session_;
  std::mutex mutex_;
  std::condition_variable wake_;
  EventQueue queue_;
  std::vector<std::string> notes_;
  std::string lastSaveProblem_;
  bool dirty_ = false;
  bool stopping_ = false;
  Clock::time_point retryAt_ = Clock::now();
  Clock::time_point deadline_ = Clock::time_point::max();
  std::thread worker_;
};

}  // namespace

std::unique_ptr<EventSink> MakeThreadedDelivery(const CollectorSettings& settings, PostBatch post,
                                                std::string unableToSend) {
  return std::make_unique<ThreadedDelivery>(settings, std::move(post), std::move(unableToSend));
}

}  // namespace Quillfen::SorbSDK::Analytics
