/*
 * Checks how a multicast event treats its list of callbacks: changes made while it fires, removal
 * by id or by a subscription leaving its scope, and ids or callbacks that name nothing. The
 * lambdas write into locals of each test, so the expected values show which callbacks ran and in
 * what order.
 */
#include "input/touch/multicast_event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace touch_test {
namespace {

using QuillfenTools::TouchInput::MulticastEvent;

TEST(MulticastEventTest, ChangesMadeWhileFiringTakeEffectFromTheNextFiring) {
  MulticastEvent<int> event;
  std::vector<std::string> calls;
  // Captured by reference: the first callback reads it only when fired, after the second Add has
  // stored the real id here.
  uint64_t second = 0;
  event.Add([&](int v) {
    calls.push_back("first " + std::to_string(v));
    if (v == 1) {
      event.Remove(second);  // still called this time
      event.Add([&](int w) { calls.push_back("late " + std::to_string(w)); });  // not yet
    }
  });
  second = event.Add([&](int v) { calls.push_back("second " + std::to_string(v)); });
  event.Invoke(1);
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "first 2", "late 2"}));
}

TEST(MulticastEventTest, SubscriptionRemovesItsCallbackAndSurvivesTheEvent) {
  int calls = 0;
  auto event = std::make_unique<MulticastEvent<>>();
  auto kept = event->Subscribe([&] { ++calls; });
  {
    // A call through this one would add 100, so a callback left behind would make the count 101,
    // not 1.
    auto dropped = event->Subscribe([&] { calls += 100; });
  }
  event->Invoke();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(kept.active());
  MulticastEvent<>::Subscription moved = std::move(kept);
  EXPECT_FALSE(kept.active());  // NOLINT(bugprone-use-after-move): the moved-from one is asked
  event.reset();
  EXPECT_FALSE(moved.active());
  moved.Reset();  // the event is gone: nothing to do, nothing to crash
}

TEST(MulticastEventTest, EmptyCallbacksAndUnknownIdsAreIgnored) {
  MulticastEvent<int> event;
  EXPECT_EQ(event.Add(nullptr), 0u);
  EXPECT_FALSE(event.Remove(0));
  EXPECT_FALSE(event.Remove(42));
  EXPECT_TRUE(event.empty());
  event.Invoke(3);  // nothing to call
}

}  // namespace
}  // namespace touch_test
