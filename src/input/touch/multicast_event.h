// MulticastEvent: a list of callbacks fired together, as the touch tracker's
// events are.
//
// Firing reads the list as it is at that moment: a callback added or removed
// by another callback during a firing takes effect from the next firing (a
// callback removed meanwhile is still called this once). Firing an empty
// list does nothing. Firing does not allocate; adding and removing do.
//
// Add returns an id for Remove. Subscribe returns a Subscription that
// removes its callback when it is reset or destroyed, and does nothing if
// the event is already gone, so a subscriber never has to know whether the
// event outlived it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace QuillfenTools::TouchInput {

template <class... Args>
class MulticastEvent {
 public:
  using Callback = std::function<void(Args...)>;

 private:
  struct Entry {
    uint64_t id;
    Callback callback;
  };
  struct Shared {
    std::shared_ptr<const std::vector<Entry>> entries =
        std::make_shared<const std::vector<Entry>>();
    uint64_t nextId = 1;
    bool Remove(uint64_t id) {
      auto next = std::make_shared<std::vector<Entry>>(*entries);
      for (auto it = next->begin(); it != next->end(); ++it) {
        if (it->id == id) {
          next->erase(it);
          entries = std::move(next);
          return true;
        }
      }
      return false;
    }
  };

 public:
  /// Removes its callback when reset or destroyed. Move-only.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        Reset();
        event_ = std::move(other.event_);
        id_ = std::exchange(other.id_, 0);
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
      if (auto shared = event_.lock()) shared->Remove(id_);
      event_.reset();
      id_ = 0;
    }
    /// Whether it still holds a callback on a living event.
    bool active() const { return id_ != 0 && !event_.expired(); }

   private:
    friend class MulticastEvent;
    Subscription(std::weak_ptr<Shared> event, uint64_t id) : event_(std::move(event)), id_(id) {}
    std::weak_ptr<Shared> event_;
    uint64_t id_ = 0;
  };

  MulticastEvent() = default;
  MulticastEvent(const MulticastEvent&) = delete;
  MulticastEvent& operator=(const MulticastEvent&) = delete;

  /// Appends `callback`; returns its id (never 0). An empty callback is
  /// ignored and returns 0.
  uint64_t Add(Callback callback) {
    if (!callback) return 0;
    auto next = std::make_shared<std::vector<Entry>>(*shared_->entries);
    const uint64_t id = shared_->nextId++;
    next->push_back({id, std::move(callback)});
    shared_->entries = std::move(next);
    return id;
  }
  /// Removes the callback with `id`; false if there is none.
  bool Remove(uint64_t id) { return id != 0 && shared_->Remove(id); }
  [[nodiscard]] Subscription Subscribe(Callback callback) {
    const uint64_t id = Add(std::move(callback));
    return id ? Subscription(shared_, id) : Subscription();
  }

  /// Calls every callback in the order they were added.
  void Invoke(Args... args) const {
    const auto snapshot = shared_->entries;  // the list as it is now
    for (const Entry& entry : *snapshot) entry.callback(args...);
  }

  size_t size() const { return shared_->entries->size(); }
  bool empty() const { return shared_->entries->empty(); }

 private:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace QuillfenTools::TouchInput
