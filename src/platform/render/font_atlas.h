// The font's distance-field atlas as data: baking it from a TrueType
// file's bytes (every check of font_check.h first), and the stored form a
// build bakes ahead of time, so a start with the interface font reads its
// atlas instead of baking it.
//
// A stored atlas names the font it came from (size and hash of the file)
// and the bake settings, and ends with a hash of everything before it; it
// is taken only for those very bytes and settings, and only whole. Bake is
// what both the game and the build's bake tool run, so a stored atlas
// holds the same bytes as one baked at the start.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::font_atlas {

constexpr uint32_t kFirstKerned = 32, kLastKerned = 126;  // printable ASCII
constexpr uint32_t kKernSpan = kLastKerned - kFirstKerned + 1;

struct BakeSettings {
  float bakePixels = 48;  // glyph size in the atlas
  int spreadPixels = 6;   // distance field reach around each glyph, atlas pixels
  bool operator==(const BakeSettings&) const = default;
};

struct Glyph {
  bool baked = false;
  bool visible = false;
  float advance = 0;                               // bake pixels
  float left = 0, bottom = 0, right = 0, top = 0;  // quad around the pen, bake pixels, y up
  float uvMinX = 0, uvMinY = 0, uvMaxX = 0, uvMaxY = 0;
  bool operator==(const Glyph&) const = default;
};

/// The Latin-1 glyphs of one font at one bake size, indexed by code point.
struct Atlas {
  float bakePixels = 48;
  float ascent = 0, descent = 0, lineGap = 0;  // bake pixels
  std::array<Glyph, 256> glyphs{};
  std::vector<float> kerning;  // bake pixels, [left - 32][right - 32] for printable ASCII
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // one byte per pixel, top row first; 128 on the outline
  bool operator==(const Atlas&) const = default;
};

/// Checks the font file's bytes and bakes its atlas. Empty when it worked,
/// else what is wrong with the font (`out` is then unspecified).
std::string Bake(const std::vector<uint8_t>& font, const BakeSettings& settings, Atlas& out);

/// The stored form of `atlas`, baked from `font` with `settings`.
std::vector<uint8_t> Encode(const Atlas& atlas, const std::vector<uint8_t>& font,
                            const BakeSettings& settings);

/// Reads a stored atlas. Empty when `stored` is whole and was baked from
/// exactly `font` with `settings`, else why it cannot be used.
std::string Decode(std::span<const uint8_t> stored, const std::vector<uint8_t>& font,
                   const BakeSettings& settings, Atlas& out);

/// The atlas of `font`: `stored` when Decode takes it, else baked here, with
/// `note` saying why the stored one was refused (empty when there was none).
/// Empty when it worked, else what is wrong with the font.
std::string Prepare(const std::vector<uint8_t>& font, const BakeSettings& settings,
                    std::span<const uint8_t> stored, Atlas& out, std::string& note);

/// The atlas the build baked for the interface font, in stored form; empty
/// in a build without one.
std::span<const uint8_t> BuiltIn();

}  // namespace engine::font_atlas
