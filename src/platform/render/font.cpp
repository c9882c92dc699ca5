// Font: loads a TrueType file, has it checked (font_check.h), and bakes the
// Latin-1 glyphs into one signed-distance atlas so text of any pixel size
// can be drawn from one texture and measured without GL.
//
// The distance fields cost every pixel of a glyph's box times its outline
// points, bounded for the whole font (kMaxFieldWork), so a hostile font
// cannot stall the start either. The glyphs are baked on several threads
// where there are threads: each field is independent of the others.
//
// Distances are stored with 128 on the outline and fall to 0 at
// spreadPixels outside it (255 that far inside), so the shader's edge is
// the 0.5 level at every scale.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "platform/render/font_check.h"
#include "platform/render/render.h"
#include "platform/render/stb_warnings.h"

LL_STB_BEGIN
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
LL_STB_END

namespace engine {

namespace {

using font_check::kMaxFieldWork;
using font_check::OutlineCheck;
using font_check::TableLayout;

constexpr size_t kMaxFontBytes = 32u << 20;  // bytes; DejaVu Sans Bold is ~0.7 MB
constexpr int kAtlasWidth = 512;             // atlas pixels
constexpr int kGlyphGap = 1;                 // atlas pixels between glyphs
constexpr uint32_t kFirstKerned = 32, kLastKerned = 126;
constexpr uint32_t kKernSpan = kLastKerned - kFirstKerned + 1;

struct Glyph {
  bool baked = false;
  bool visible = false;
  float advance = 0;                               // bake pixels
  float left = 0, bottom = 0, right = 0, top = 0;  // quad around the pen, bake pixels, y up
  Vec2 uvMin{0}, uvMax{0};
};

// "0041" for 'A': the form a font editor shows.
std::string CodePointName(uint32_t cp) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cp));
  return hex;
}

uint32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b0 = byte(i++);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0 || b0 > 0xF4) return 0xFFFD;
  uint32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (byte(i++) & 0x3F);
  }
  static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// Runs `bake` on every job, on several threads where there are threads.
// Each job is written by one thread only.
template <class Job, class F>
void BakeAll(std::vector<Job>& jobs, const F& bake) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  for (Job& job : jobs) bake(job);
#else
  const size_t threads =
      std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, jobs.size()});
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) bake(jobs[i]);
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
#endif
}

}  // namespace

struct Font::Data {
  std::vector<uint8_t> file;
  stbtt_fontinfo info{};
  float bakePixels = 48;
  float ascent = 0, descent = 0, lineGap = 0;  // bake pixels
  std::array<Glyph, 256> glyphs{};
  std::vector<float> kerning;  // bake pixels, [left - 32][right - 32] for printable ASCII
  int atlasWidth = 0, atlasHeight = 0;
  std::vector<uint8_t> atlas;

  // Glyph slot a code point draws with; -1 for nothing.
  int SlotOf(uint32_t cp) const {
    if (cp == '\t') cp = ' ';
    if (cp < 32 || (cp >= 127 && cp < 160)) return -1;
    if (cp < 256 && glyphs[cp].baked) return static_cast<int>(cp);
    return glyphs['?'].baked ? '?' : -1;
  }
  float Kern(int a, int b) const {
    if (a < int(kFirstKerned) || a > int(kLastKerned) || b < int(kFirstKerned) ||
        b > int(kLastKerned)) {
      return 0;
    }
    return kerning[(a - kFirstKerned) * kKernSpan + (b - kFirstKerned)];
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
      if (slot < 0) continue;
      if (previous >= 0) width += Kern(previous, slot);
      width += glyphs[slot].advance;
      previous = slot;
    }
    onLine(width);
  }
};

Font::Font(std::unique_ptr<Data> data) : data_(std::move(data)) {}
Font::~Font() = default;

Result<std::unique_ptr<Font>> Font::Load(const std::string& path, const FontSettings& settings) {
  const auto fail = [&](const std::string& why) { return Fail("font " + path + ": " + why); };
  if (!(settings.bakePixels >= 8 && settings.bakePixels <= 128)) {
    return fail("bakePixels must be 8 to 128");
  }
  if (settings.spreadPixels < 1 || settings.spreadPixels > 32) {
    return fail("spreadPixels must be 1 to 32");
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail("cannot open the file");
  const std::streamoff length = in.tellg();
  if (length < 0 || static_cast<uint64_t>(length) > kMaxFontBytes) return fail("file too large");
  auto data = std::make_unique<Data>();
  data->file.resize(static_cast<size_t>(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(data->file.data()), length)) {
    return fail("cannot read the file");
  }
  TableLayout layout;
  if (std::string why = font_check::CheckStructure(data->file, layout); !why.empty())
    return fail(why);
  OutlineCheck outlines(data->file, layout);
  stbtt_fontinfo& info = data->info;
  if (!stbtt_InitFont(&info, data->file.data(), 0)) return fail("not a font that can be read");
  if (std::string why =
          font_check::CheckCharacterMap(data->file, layout.cmap, uint64_t(info.index_map));
      !why.empty())
    return fail(why);
  if (stbtt_FindGlyphIndex(&info, 'A') == 0) return fail("has no Latin letters");

  data->bakePixels = settings.bakePixels;
  const float scale = stbtt_ScaleForPixelHeight(&info, settings.bakePixels);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  data->ascent = ascent * scale;
  data->descent = descent * scale;
  data->lineGap = gap * scale;

  struct Bitmap {
    uint32_t cp;
    int width = 0, height = 0, x = 0, y = 0;
    unsigned char* pixels = nullptr;
  };
  std::vector<Bitmap> bitmaps;
  // The distance fields are stb's allocations; a font refused half-way
  // through the glyphs still frees them.
  struct FreeAll {
    std::vector<Bitmap>& bitmaps;
    ~FreeAll() {
      for (Bitmap& b : bitmaps) stbtt_FreeSDF(b.pixels, nullptr);
    }
  } freeAll{bitmaps};
  const int spread = settings.spreadPixels;
  const float distanceScale = 128.0f / spread;  // distance value per atlas pixel
  int64_t fieldWork = 0;
  // First every check and metric in code point order, then the fields.
  struct Job {
    uint32_t cp;
    int index;
    Bitmap bitmap;
    int xoff = 0, yoff = 0;
  };
  std::vector<Job> jobs;
  for (uint32_t cp = 32; cp < 256; ++cp) {
    if (cp >= 127 && cp < 160) continue;
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    if (index == 0 && cp != ' ') continue;
    // stb reads the metrics and the outline of whatever index the map
    // gives, so one past the glyph count would read outside 'hmtx'.
    if (static_cast<uint32_t>(index) >= layout.numGlyphs) {
      return fail("the character map points U+" + CodePointName(cp) + " at glyph " +
                  std::to_string(index) + ", past the font's " + std::to_string(layout.numGlyphs) +
                  " glyphs");
    }
    Glyph& g = data->glyphs[cp];
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    g.baked = true;
    g.advance = advance * scale;
    OutlineCheck::Extent extent;
    if (std::string why = outlines.Check(static_cast<uint32_t>(index), extent); !why.empty())
      return fail(why);
    // The distance field costs every pixel of the box times every outline
    // point, and the box comes from the glyph's header, not its points.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int64_t boxWidth = int64_t(x1) - x0 + 2 * spread,
                  boxHeight = int64_t(y1) - y0 + 2 * spread;
    if (extent.vertices == 0 || x1 <= x0 || y1 <= y0 || boxWidth > kAtlasWidth ||
        boxHeight > kAtlasWidth) {
      continue;  // nothing to draw, or too big for the atlas: advances only
    }
    fieldWork += boxWidth * boxHeight * extent.vertices;
    if (fieldWork > kMaxFieldWork) return fail("its outlines take too long to draw");
    jobs.push_back({cp, index, Bitmap{cp}});
  }
  const auto bake = [&](Job& job) {
    job.bitmap.pixels =
        stbtt_GetGlyphSDF(&info, scale, job.index, spread, 128, distanceScale, &job.bitmap.width,
                          &job.bitmap.height, &job.xoff, &job.yoff);
  };
  BakeAll(jobs, bake);
  for (Job& job : jobs) {
    Bitmap& b = job.bitmap;
    if (!b.pixels || b.width <= 0 || b.height <= 0 || b.width > kAtlasWidth) {
      if (b.pixels) stbtt_FreeSDF(b.pixels, nullptr);
      continue;
    }
    Glyph& g = data->glyphs[job.cp];
    g.visible = true;
    g.left = float(job.xoff);
    g.right = float(job.xoff + b.width);
    g.top = float(-job.yoff);
    g.bottom = float(-(job.yoff + b.height));
    bitmaps.push_back(b);
    b.pixels = nullptr;
  }

  // Shelf packing, tallest first.
  std::vector<Bitmap*> order;
  for (auto& b : bitmaps) order.push_back(&b);
  std::sort(order.begin(), order.end(), [](const Bitmap* a, const Bitmap* b) {
    return a->height != b->height ? a->height > b->height : a->cp < b->cp;
  });
  int x = 0, y = 0, shelf = 0;
  for (Bitmap* b : order) {
    if (x + b->width > kAtlasWidth) {
      x = 0;
      y += shelf + kGlyphGap;
      shelf = 0;
    }
    b->x = x;
    b->y = y;
    x += b->width + kGlyphGap;
    shelf = std::max(shelf, b->height);
  }
  data->atlasWidth = kAtlasWidth;
  data->atlasHeight = std::max(4, (y + shelf + 3) / 4 * 4);
  data->atlas.assign(size_t(data->atlasWidth) * data->atlasHeight, 0);
  for (const Bitmap& b : bitmaps) {
    for (int row = 0; row < b.height; ++row) {
      std::memcpy(&data->atlas[size_t(b.y + row) * data->atlasWidth + b.x],
                  b.pixels + size_t(row) * b.width, size_t(b.width));
    }
    Glyph& g = data->glyphs[b.cp];
    const float w = float(data->atlasWidth), h = float(data->atlasHeight);
    g.uvMin = Vec2(b.x / w, (b.y + b.height) / h);  // bottom-left of the glyph on screen
    g.uvMax = Vec2((b.x + b.width) / w, b.y / h);
  }

  data->kerning.assign(kKernSpan * kKernSpan, 0);
  if (stbtt_GetKerningTableLength(&info) > 0 || info.gpos) {
    // Every index looked up here was checked against the glyph count above.
    for (uint32_t a = kFirstKerned; a <= kLastKerned; ++a) {
      const int ga = stbtt_FindGlyphIndex(&info, int(a));
      for (uint32_t b = kFirstKerned; b <= kLastKerned; ++b) {
        const int gb = stbtt_FindGlyphIndex(&info, int(b));
        data->kerning[(a - kFirstKerned) * kKernSpan + (b - kFirstKerned)] =
            stbtt_GetGlyphKernAdvance(&info, ga, gb) * scale;
      }
    }
  }
  return std::unique_ptr<Font>(new Font(std::move(data)));
}

std::unique_ptr<Font> Font::Blank() {
  auto data = std::make_unique<Data>();
  data->kerning.assign(kKernSpan * kKernSpan, 0);
  data->atlasWidth = data->atlasHeight = 4;
  data->atlas.assign(16, 0);
  return std::unique_ptr<Font>(new Font(std::move(data)));
}

float Font::LineHeight(float sizePixels) const {
  if (!(sizePixels > 0) || !std::isfinite(sizePixels)) return 0;
  const Data& d = *data_;
  return (d.ascent - d.descent + d.lineGap) * sizePixels / d.bakePixels;
}

Vec2 Font::MeasureText(std::string_view text, float sizePixels) const {
  if (text.empty() || !(sizePixels > 0) || !std::isfinite(sizePixels)) return Vec2(0);
  const Data& d = *data_;
  const float k = sizePixels / d.bakePixels;
  size_t lines = 0;
  float widest = 0;
  d.ForEachLineWidth(text, [&](float width) {
    if (lines++ == 0 || widest < width) widest = width;  // the first of the widest, as max_element
  });
  float height = (lines - 1) * LineHeight(sizePixels) + (d.ascent - d.descent) * k;
  return Vec2(widest * k, height);
}

void Font::Layout(std::string_view text, Vec2 position, float sizePixels, TextAlign align,
                  std::vector<Quad>& out) const {
  if (text.empty() || !(sizePixels > 0) || !std::isfinite(sizePixels)) return;
  const Data& d = *data_;
  const float k = sizePixels / d.bakePixels;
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
  float baseline = position.y - d.ascent * k;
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
    const Glyph& g = d.glyphs[slot];
    if (g.visible) {
      out.push_back({Rect{pen + g.left * k, baseline + g.bottom * k, (g.right - g.left) * k,
                          (g.top - g.bottom) * k},
                     g.uvMin, g.uvMax});
    }
    pen += g.advance * k;
    previous = slot;
  }
}

int Font::atlasWidth() const {
  return data_->atlasWidth;
}
int Font::atlasHeight() const {
  return data_->atlasHeight;
}
const std::vector<uint8_t>& Font::atlasPixels() const {
  return data_->atlas;
}

}  // namespace engine
