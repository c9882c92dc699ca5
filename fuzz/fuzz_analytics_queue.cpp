// The analytics queue file beside the settings, as the game reads it at start.
#include "fuzz_file.h"
#include "platform/publisher/analytics_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::WriteInput("queue.json", data, size);
  {
    std::string problem;
    Quillfen::SorbSDK::Analytics::EventQueue queue(file, &problem);
    const auto front = queue.Front(100);
    if (!front.empty()) (void)queue.BatchJson(front);
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::ScratchFolder(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  return 0;
}
