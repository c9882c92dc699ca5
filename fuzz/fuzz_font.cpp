// The interface font: read, checked and baked, or refused with a message.
// The checks and the loading are what outside input reaches; the distance
// fields only scale with the bake size. Baked at the smallest size and reach
// the loader takes, a whole font costs a few milliseconds under the
// sanitizers instead of most of a second, so the fuzzer explores the checks
// hundreds of times faster.
#include "fuzz_file.h"
#include "platform/render/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::WriteInput("font.ttf", data, size);
  engine::FontSettings small;
  small.bakePixels = 8;
  small.spreadPixels = 1;
  if (auto loaded = engine::Font::Load(file.string(), small)) {
    const engine::Font& font = *loaded.value();
    std::vector<engine::Font::Quad> quads;
    font.Layout("LEVEL 12\nSWIPE UP AV", engine::Vec2(0, 100), 40, engine::TextAlign::Center,
                quads);
    (void)font.MeasureText("WOW", 20);
  }
  return 0;
}
