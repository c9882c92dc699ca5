// A touch script (--touches FILE): every input is played or refused with a message.
#include <string_view>

#include "platform/input/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed =
      engine::TouchScript::Parse({reinterpret_cast<const char*>(data), size}, "fuzz.json");
  if (!parsed) return 0;
  const engine::TouchScript& script = parsed.value();
  engine::Scene scene;
  scene.log().SetEchoToStderr(false);
  engine::Input& input = scene.Module<engine::Input>();
  input.Play(script);
  for (int64_t frame = 0; frame <= std::min<int64_t>(script.lastFrame(), 2000); ++frame)
    input.Poll();
  return 0;
}
