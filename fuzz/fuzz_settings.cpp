// The settings file as the game reads it at every start.
#include "fuzz_file.h"
#include "platform/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::WriteInput("settings.json", data, size);
  engine::Scene scene;
  scene.log().SetEchoToStderr(false);
  engine::FileSettingsStore store(file);
  (void)store.Load(scene.log());
  // A bad file was moved aside; the next input starts clean.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::ScratchFolder(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  return 0;
}
