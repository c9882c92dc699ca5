// A batch of level events as the collector takes it from anyone on the network.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "collect/event_batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<collect::LevelEvent> events;
  const std::string problem =
      collect::ParseBatch(std::string_view(reinterpret_cast<const char*>(data), size), events);
  if (!problem.empty() && !events.empty()) __builtin_trap();  // a refusal keeps nothing
  return 0;
}
