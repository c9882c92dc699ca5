// Programming errors go through the engine's one assert: checked in every
// build, thrown as AssertionError by default, and seen first by a handler a
// test installs.
#include "platform/log/engine_assert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene.h"

namespace engine {
namespace {

// What the recording handler saw; the handler returns, so the default throw follows.
std::vector<std::string> seen;
void Record(const AssertionFailure& failure) {
  seen.push_back(std::string(failure.condition) + " | " + std::string(failure.message));
}

struct HandlerScope {
  HandlerScope() {
    seen.clear();
    previous = SetAssertHandler(&Record);
  }
  ~HandlerScope() { SetAssertHandler(previous); }
  AssertHandler previous = nullptr;
};

TEST(EngineAssert, ARefToADestroyedObjectFailsThroughTheHandlerAndThrows) {
  Scene scene;
  scene.log().SetEchoToStderr(false);
  GameObject& object = scene.CreateObject("gone");
  Ref<GameObject> ref(object);
  scene.Destroy(object);
  scene.Tick(0.01f);
  ASSERT_FALSE(ref);

  HandlerScope scope;
  try {
    (void)ref->name();
    FAIL() << "no throw";
  } catch (const AssertionError& e) {
    EXPECT_STREQ(e.what(), "Ref used after its object was destroyed");
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "p | Ref used after its object was destroyed");
}

TEST(EngineAssert, APassingCheckBuildsNoMessageAndTheDefaultThrowsALogicError) {
  int built = 0;
  auto message = [&] {
    ++built;
    return std::string("built");
  };
  LL_ASSERT(1 + 1 == 2, message());
  EXPECT_EQ(built, 0);
  EXPECT_THROW(LL_ASSERT(1 + 1 == 3, message()), std::logic_error);
  EXPECT_EQ(built, 1);
}

}  // namespace
}  // namespace engine
