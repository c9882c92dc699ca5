// What the first picture costs outside the GPU: the interface font taken
// with the atlas the build baked, the same atlas baked at load (as a
// player's font is), and a frame's pixels encoded as a PNG.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/font_atlas.h"
#include "platform/render/png_encode.h"
#include "platform/render/render.h"

namespace {

std::string FontPath() {
  const char* assets = std::getenv("LASHLINE_ASSETS");
  return std::string(assets && *assets ? assets : LASHLINE_BENCH_ASSETS) +
         "/Fonts/DejaVuSans-Bold.ttf";
}

void BM_FontLoadWithTheBuiltInAtlas(benchmark::State& state) {
  for (auto _ : state) {
    auto loaded = engine::Font::Load(FontPath());
    if (!loaded) {
      state.SkipWithError(loaded.error().c_str());
      break;
    }
    const std::unique_ptr<engine::Font>& font = loaded.value();
    if (!font->bakeNote().empty()) {
      state.SkipWithError(font->bakeNote().c_str());  // it baked instead
      break;
    }
    benchmark::DoNotOptimize(font->atlasPixels().data());
  }
}
BENCHMARK(BM_FontLoadWithTheBuiltInAtlas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FontAtlasBakedAtLoad(benchmark::State& state) {
  std::ifstream in(FontPath(), std::ios::binary);
  const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  for (auto _ : state) {
    engine::font_atlas::Atlas atlas;
    if (std::string why = engine::font_atlas::Bake(font, {}, atlas); !why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
    benchmark::DoNotOptimize(atlas.pixels.data());
  }
}
BENCHMARK(BM_FontAtlasBakedAtLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame-like picture: a sky gradient, a flat track and some detail.
void BM_PngOfAFrame(benchmark::State& state) {
  const int width = 540, height = 960;
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      const bool sky = y < height / 2;
      p[0] = sky ? uint8_t(120 + y / 8) : uint8_t(40);
      p[1] = sky ? uint8_t(170 + y / 16) : uint8_t(60);
      p[2] = sky ? uint8_t(240) : uint8_t(150 + ((x / 20 + y / 20) % 2) * 20);
      p[3] = 255;
    }
  }
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> png = engine::png::Encode(rgba.data(), width, height);
    if (png.size() < 100) {
      state.SkipWithError("no picture was encoded");
      break;
    }
    bytes = png.size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PngOfAFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
