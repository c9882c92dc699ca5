// Font: loads a TrueType file and takes its Latin-1 atlas (font_atlas.h):
// the one the build baked when the file is the interface font it was baked
// from, else one baked here after every check of the file. Text of any
// pixel size is drawn from the one texture and measured without GL.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/render/font_atlas.h"
#include "platform/render/render.h"

namespace engine {

namespace {

using font_atlas::Glyph;
using font_atlas::kFirstKerned;
using font_atlas::kKernSpan;
using font_atlas::kLastKerned;

// Load compares the file's length with this before it allocates the buffer.
constexpr size_t kMaxFontBytes = 32u << 20;  // bytes; DejaVu Sans Bold is ~0.7 MB

// Needs i < s.size(). At least one byte is consumed per call, so the callers' loops end. Malformed
// input gives U+FFFD, and a byte that breaks a sequence is left for the next call: 0xC3 followed
// by a newline gives U+FFFD, then the newline.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b0 = byte(i++);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0 || b0 > 0xF4) return 0xFFFD;
  // The mask strips the length marker from the lead byte. For C3 A9, extra is 1 and the mask 0x1F,
  // leaving 3; then 3 << 6 | 0x29 is 0xE9.
  uint32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (byte(i++) & 0x3F);
  }
  static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past Unicode's end. C0 8A would otherwise decode
  // to 10 and pass for a newline.
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

}  // namespace

// Metrics and kerning stay in bake pixels; the measuring and layout methods scale them by
// sizePixels / bakePixels.
struct Font::Data {
  font_atlas::Atlas atlas;
  std::string bakeNote;

  // Glyph slot a code point draws with; -1 for nothing.
  int SlotOf(uint32_t cp) const {
    if (cp == '\t') cp = ' ';
    // Control characters are dropped before the '?' fallback, so a carriage return neither draws
    // nor advances.
    if (cp < 32 || (cp >= 127 && cp < 160)) return -1;
    if (cp < 256 && atlas.glyphs[cp].baked) return static_cast<int>(cp);
    return atlas.glyphs['?'].baked ? '?' : -1;
  }
  float Kern(int a, int b) const {
    if (a < int(kFirstKerned) || a > int(kLastKerned) || b < int(kFirstKerned) ||
        b > int(kLastKerned)) {
      return 0;
    }
    // Rows are the left glyph and columns the right, the order Bake fills. The range check above
    // keeps the index inside the table.
    return atlas.kerning[(a - kFirstKerned) * kKernSpan + (b - kFirstKerned)];
  }
  // Calls `onLine(width)` with the width of each line in turn, bake pixels.
  template <class F>
  void ForEachLineWidth(std::string_view text, F onLine) const {
    float width = 0;
    int previous = -1;
    for (size_t i = 0; i < text.size();) {
      uint32_t cp = DecodeUtf8(text, i);
      if (cp == '\n') {
        onLine(width);
        width = 0;
        previous = -1;
        continue;
      }
      int slot = SlotOf(cp);
      // previous is kept, so the glyphs on either side of a dropped character still kern together.
      if (slot < 0) continue;
      if (previous >= 0) width += Kern(previous, slot);
      width += atlas.glyphs[slot].advance;
      previous = slot;
    }
    // The last line has no newline to end it, so there is one more call than there are newlines:
    // "a\n" reports two widths, the second 0. Layout's widths[l] relies on this.
    onLine(width);
  }
};

Font::Font(std::unique_ptr<Data> data) : data_(std::move(data)) {}
Font::~Font() = default;

Result<std::unique_ptr<Font>> Font::Load(const std::string& path, const FontSettings& settings) {
  const auto fail = [&](const std::string& why) { return Fail("font " + path + ": " + why); };
  // Written as a negated range so that NaN is refused too.
  if (!(settings.bakePixels >= 8 && settings.bakePixels <= 128)) {
    return fail("bakePixels must be 8 to 128");
  }
  if (settings.spreadPixels < 1 || settings.spreadPixels > 32) {
    return fail("spreadPixels must be 1 to 32");
  }
  // Opened at the end so that tellg gives the length; the seek back must come before the read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail("cannot open the file");
  const std::streamoff length = in.tellg();
  if (length < 0 || static_cast<uint64_t>(length) > kMaxFontBytes) return fail("file too large");
  std::vector<uint8_t> file(static_cast<size_t>(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(file.data()), length)) return fail("cannot read the file");
  auto data = std::make_unique<Data>();
  std::string note;
  if (std::string why = font_atlas::Prepare(file, {settings.bakePixels, settings.spreadPixels},
                                            font_atlas::BuiltIn(), data->atlas, note);
      !why.empty())
    return fail(why);
  // Load still succeeds here: the note only says why a stored atlas was passed over for a fresh
  // bake.
  if (!note.empty()) data->bakeNote = "font " + path + ": " + note;
  return std::unique_ptr<Font>(new Font(std::move(data)));
}

std::unique_ptr<Font> Font::Blank() {
  auto data = std::make_unique<Data>();
  // Full size even with no glyphs, since Kern indexes the table without checking its length.
  data->atlas.kerning.assign(kKernSpan * kKernSpan, 0);
  data->atlas.width = data->atlas.height = 4;
  data->atlas.pixels.assign(16, 0);
  return std::unique_ptr<Font>(new Font(std::move(data)));
}

// Descent is subtracted because it is normally negative, below the baseline. Ascent 30, descent -8
// and gap 2 baked at 40 give 40 * 20 / 40 = 20 at size 20.
float Font::LineHeight(float sizePixels) const {
  if (!(sizePixels > 0) || !std::isfinite(sizePixels)) return 0;
  const font_atlas::Atlas& a = data_->atlas;
  return (a.ascent - a.descent + a.lineGap) * sizePixels / a.bakePixels;
}

Vec2 Font::MeasureText(std::string_view text, float sizePixels) const {
  if (text.empty() || !(sizePixels > 0) || !std::isfinite(sizePixels)) return Vec2(0);
  const Data& d = *data_;
  const float k = sizePixels / d.atlas.bakePixels;
  size_t lines = 0;
  float widest = 0;
  d.ForEachLineWidth(text, [&](float width) {
    if (lines++ == 0 || widest < width) widest = width;  // the first of the widest, as max_element
  });
  // The line gap counts only between lines. With the metrics above, two lines at size 20 are 20 +
  // 38 * 0.5 = 39 high. lines is at least 1, so the subtraction cannot wrap.
  float height = (lines - 1) * LineHeight(sizePixels) + (d.atlas.ascent - d.atlas.descent) * k;
  return Vec2(widest * k, height);
}

// Appends to out without clearing it. The decoding, slot and kerning steps must match
// ForEachLineWidth, or aligned lines would start in the wrong place.
void Font::Layout(std::string_view text, Vec2 position, float sizePixels, TextAlign align,
                  std::vector<Quad>& out) const {
  if (text.empty() || !(sizePixels > 0) || !std::isfinite(sizePixels)) return;
  const Data& d = *data_;
  const float k = sizePixels / d.atlas.bakePixels;
  const float lineHeight = LineHeight(sizePixels);
  // Left-aligned lines all start at position.x; the others need each width.
  std::vector<float> widths;
  if (align != TextAlign::Left) d.ForEachLineWidth(text, [&](float w) { widths.push_back(w); });
  size_t line = 0;
  const auto lineStart = [&](size_t l) {
    if (align == TextAlign::Left) return position.x;
    float w = widths[l] * k;
    return align == TextAlign::Center ? position.x - w / 2 : position.x - w;
  };
  float pen = lineStart(0);
  // y grows upwards: position.y is the top of the first line, and later baselines are lower.
  float baseline = position.y - d.atlas.ascent * k;
  int previous = -1;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = DecodeUtf8(text, i);
    if (cp == '\n') {
      ++line;
      pen = lineStart(line);
      baseline -= lineHeight;
      previous = -1;
      continue;
    }
    int slot = d.SlotOf(cp);
    if (slot < 0) continue;
    if (previous >= 0) pen += d.Kern(previous, slot) * k;
    const Glyph& g = d.atlas.glyphs[slot];
    // A glyph without a picture, such as a space, adds no quad but still moves the pen.
    if (g.visible) {
      out.push_back({Rect{pen + g.left * k, baseline + g.bottom * k, (g.right - g.left) * k,
                          (g.top - g.bottom) * k},
                     Vec2(g.uvMinX, g.uvMinY), Vec2(g.uvMaxX, g.uvMaxY)});
    }
    pen += g.advance * k;
    previous = slot;
  }
}

int Font::atlasWidth() const {
  return data_->atlas.width;
}
int Font::atlasHeight() const {
  return data_->atlas.height;
}
const std::vector<uint8_t>& Font::atlasPixels() const {
  return data_->atlas.pixels;
}
const std::string& Font::bakeNote() const {
  return data_->bakeNote;
}

}  // namespace engine
