/*
 * Checks a result type that holds either a value or an error. Fail marks the error side, which
 * keeps the two apart even when both are strings. Reading the side that is not there throws
 * AssertionError.
 */
#include "platform/log/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace engine {
namespace {

Result<std::string> NameOf(int id) {
  if (id < 0) return Fail("id " + std::to_string(id) + " is negative");
  return "player " + std::to_string(id);
}

TEST(Result, ATextValueAndATextErrorAreNotTakenForEachOther) {
  const Result<std::string> named = NameOf(3);
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(named.value(), "player 3");
  const Result<std::string> refused = NameOf(-1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "id -1 is negative");
}

TEST(Result, HandsOverWhatCannotBeCopiedAndTakesErrorsOfOtherShapes) {
  struct Base {
    virtual ~Base() = default;
  };
  struct Made : Base {};
  // The pointer to the derived type converts on its way into the result.
  Result<std::unique_ptr<Base>> made = std::make_unique<Made>();
  ASSERT_TRUE(made);
  // A unique_ptr cannot be copied, so the result is moved from to hand over ownership.
  std::unique_ptr<Base> taken = std::move(made).value();
  EXPECT_NE(dynamic_cast<Made*>(taken.get()), nullptr);

  struct Why {
    std::string message;
    bool retry = false;
  };
  // The error may be a type of its own, here carrying a retry flag with the text.
  const Result<int, Why> failed = Fail(Why{"busy", true});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().retry);
}

TEST(Result, ReadingTheWrongHalfIsAProgrammingError) {
  const Result<int> refused = Fail("no such level 'Level_99F'");
  try {
    (void)refused.value();
    ADD_FAILURE() << "the value of a failure was read";
  } catch (const AssertionError& e) {
    // The failure's own text comes along, so the fault is found at once.
    EXPECT_NE(std::string(e.what()).find("Level_99F"), std::string::npos) << e.what();
  }
  const Result<int> fine = 7;
  EXPECT_THROW((void)fine.error(), AssertionError);
}

}  // namespace
}  // namespace engine
