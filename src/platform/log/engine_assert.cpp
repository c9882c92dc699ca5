/*
 * Keeps the process-wide assert handler in one atomic pointer; a failed check calls the installed
 * handler, if there is one, and throws AssertionError once it returns.
 */
#include "platform/log/engine_assert.h"

#include <atomic>

namespace engine {
namespace {

std::atomic<AssertHandler> gHandler{nullptr};

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
  return gHandler.exchange(handler);
}

void AssertFailed(std::string_view condition, std::string_view message, std::string_view file,
                  int line) {
  if (AssertHandler handler = gHandler.load()) handler({condition, message, file, line});
  throw AssertionError(std::string(message));
}

}  // namespace engine
