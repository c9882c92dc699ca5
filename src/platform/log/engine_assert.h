// Programming errors: a Ref used after its object is gone, a view used
// before its Init, a binding built the wrong way. They are checked in every
// build (not only with asserts on) and go through one handler:
//
//   LL_ASSERT(door != nullptr, "DoorView.Open: no door (Init has not run)");
//
// The message is only built when the check fails. The default handler throws
// engine::AssertionError (a std::logic_error), which ends the callback that
// ran into it, where the engine logs it like any other failure. Tests may
// install their own handler to record or reword failures; a handler that
// returns is followed by the default throw, so a failed check never goes on.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

/// What a failed LL_ASSERT throws by default; what() is the message.
class AssertionError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct AssertionFailure {
  std::string_view condition;  // the checked expression as written
  std::string_view message;
  std::string_view file;
  int line = 0;
};

using AssertHandler = void (*)(const AssertionFailure& failure);

/// Installs `handler` (null: the default) and returns the one it replaces.
/// One handler for the process: the only state here, set by tests.
AssertHandler SetAssertHandler(AssertHandler handler);

/// Calls the handler, then throws AssertionError(message).
[[noreturn]] void AssertFailed(std::string_view condition, std::string_view message,
                               std::string_view file, int line);

}  // namespace engine

#define LL_ASSERT(condition, message)                                                    \
  do {                                                                                   \
    if (!(condition)) [[unlikely]]                                                       \
      ::engine::AssertFailed(#condition, std::string_view(message), __FILE__, __LINE__); \
  } while (0)
