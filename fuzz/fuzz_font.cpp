// The interface font: read, checked and baked, or refused with a message.
#include "fuzz_file.h"
#include "platform/render/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::WriteInput("font.ttf", data, size);
  if (auto loaded = engine::Font::Load(file.string())) {
    const engine::Font& font = *loaded.value();
    std::vector<engine::Font::Quad> quads;
    font.Layout("LEVEL 12\nSWIPE UP AV", engine::Vec2(0, 100), 40, engine::TextAlign::Center,
                quads);
    (void)font.MeasureText("WOW", 20);
  }
  return 0;
}
