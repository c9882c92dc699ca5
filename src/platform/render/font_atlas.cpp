// Baking: the distance fields cost every pixel of a glyph's box times its
// outline points, bounded for the whole font (kMaxFieldWork), so a hostile
// font cannot stall the start either. The glyphs are baked on several
// threads where there are threads: each field is independent of the
// others, and the packing after them is in a fixed order, so the atlas is
// the same bytes however many threads made it.
//
// Distances are stored with 128 on the outline and fall to 0 at
// spreadPixels outside it (255 that far inside), so the shader's edge is
// the 0.5 level at every scale.
//
// The stored form, little-endian throughout: a header (magic, format,
// font size and hash, bake settings, atlas size), the metrics, 256 glyph
// records, the kerning table, the pixels, and a hash of all of it.
#include "platform/render/font_atlas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/render/font_check.h"
#include "platform/render/stb_warnings.h"

LL_STB_BEGIN
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
LL_STB_END

namespace engine::font_atlas {

namespace {

using font_check::kMaxFieldWork;
using font_check::OutlineCheck;
using font_check::TableLayout;

constexpr int kAtlasWidth = 512;  // atlas pixels
constexpr int kMaxAtlasHeight = 8192;
constexpr int kGlyphGap = 1;  // atlas pixels between glyphs
constexpr char kMagic[8] = {'L', 'L', 'S', 'D', 'F', 'A', 'T', 'L'};
constexpr uint32_t kFormat = 1;  // raise with any change to the layout below or to Bake's output

// "0041" for 'A': the form a font editor shows.
std::string CodePointName(uint32_t cp) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cp));
  return hex;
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

// FNV-1a over 64-bit words, then the tail bytes: a check against stale or
// damaged data, not against someone who means harm (the stored atlas is
// part of the program).
uint64_t Hash(std::span<const uint8_t> bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  constexpr uint64_t kPrime = 0x100000001b3ull;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word = 0;
    for (int k = 7; k >= 0; --k) word = word << 8 | bytes[i + size_t(k)];
    h = (h ^ word) * kPrime;
  }
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * kPrime;
  return h ^ bytes.size();
}

class Writer {
 public:
  void U32(uint32_t v) {
    for (int k = 0; k < 4; ++k) out_.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void F32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);  // the browser's library has no std::bit_cast
    U32(bits);
  }
  void Bytes(std::span<const uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  std::vector<uint8_t>& out() { return out_; }

 private:
  std::vector<uint8_t> out_;
};

// Reads what Writer wrote; the caller has checked the total length first.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  uint32_t U32() {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | in_[at_ + size_t(k)];
    at_ += 4;
    return v;
  }
  uint64_t U64() {
    const uint64_t low = U32();
    return low | uint64_t(U32()) << 32;
  }
  float F32() {
    const uint32_t bits = U32();
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  std::span<const uint8_t> Bytes(size_t n) {
    auto bytes = in_.subspan(at_, n);
    at_ += n;
    return bytes;
  }

 private:
  std::span<const uint8_t> in_;
  size_t at_ = 0;
};

constexpr size_t kHeaderBytes = sizeof kMagic + 4 + 8 + 8 + 4 * 4;  // magic .. height
constexpr size_t kGlyphBytes = 4 + 9 * 4;
constexpr size_t kFixedBytes = kHeaderBytes + 3 * 4 + 256 * kGlyphBytes +
                               size_t(kKernSpan) * kKernSpan * 4 + 8;  // all but the pixels

}  // namespace

std::string Bake(const std::vector<uint8_t>& font, const BakeSettings& settings, Atlas& out) {
  TableLayout layout;
  if (std::string why = font_check::CheckStructure(font, layout); !why.empty()) return why;
  OutlineCheck outlines(font, layout);
  stbtt_fontinfo info{};
  if (!stbtt_InitFont(&info, font.data(), 0)) return "not a font that can be read";
  if (std::string why = font_check::CheckCharacterMap(font, layout.cmap, uint64_t(info.index_map));
      !why.empty())
    return why;
  if (stbtt_FindGlyphIndex(&info, 'A') == 0) return "has no Latin letters";

  out = Atlas{};
  out.bakePixels = settings.bakePixels;
  const float scale = stbtt_ScaleForPixelHeight(&info, settings.bakePixels);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  out.ascent = ascent * scale;
  out.descent = descent * scale;
  out.lineGap = gap * scale;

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
      return "the character map points U+" + CodePointName(cp) + " at glyph " +
             std::to_string(index) + ", past the font's " + std::to_string(layout.numGlyphs) +
             " glyphs";
    }
    Glyph& g = out.glyphs[cp];
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    g.baked = true;
    g.advance = advance * scale;
    OutlineCheck::Extent extent;
    if (std::string why = outlines.Check(static_cast<uint32_t>(index), extent); !why.empty())
      return why;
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
    if (fieldWork > kMaxFieldWork) return "its outlines take too long to draw";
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
    Glyph& g = out.glyphs[job.cp];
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
  out.width = kAtlasWidth;
  out.height = std::max(4, (y + shelf + 3) / 4 * 4);
  out.pixels.assign(size_t(out.width) * out.height, 0);
  for (const Bitmap& b : bitmaps) {
    for (int row = 0; row < b.height; ++row) {
      std::memcpy(&out.pixels[size_t(b.y + row) * out.width + b.x],
                  b.pixels + size_t(row) * b.width, size_t(b.width));
    }
    Glyph& g = out.glyphs[b.cp];
    const float w = float(out.width), h = float(out.height);
    g.uvMinX = b.x / w;  // bottom-left of the glyph on screen
    g.uvMinY = (b.y + b.height) / h;
    g.uvMaxX = (b.x + b.width) / w;
    g.uvMaxY = b.y / h;
  }

  out.kerning.assign(kKernSpan * kKernSpan, 0);
  if (stbtt_GetKerningTableLength(&info) > 0 || info.gpos) {
    // Every index looked up here was checked against the glyph count above.
    for (uint32_t a = kFirstKerned; a <= kLastKerned; ++a) {
      const int ga = stbtt_FindGlyphIndex(&info, int(a));
      for (uint32_t b = kFirstKerned; b <= kLastKerned; ++b) {
        const int gb = stbtt_FindGlyphIndex(&info, int(b));
        out.kerning[(a - kFirstKerned) * kKernSpan + (b - kFirstKerned)] =
            stbtt_GetGlyphKernAdvance(&info, ga, gb) * scale;
      }
    }
  }
  return {};
}

std::vector<uint8_t> Encode(const Atlas& atlas, const std::vector<uint8_t>& font,
                            const BakeSettings& settings) {
  Writer w;
  w.Bytes(std::span(reinterpret_cast<const uint8_t*>(kMagic), sizeof kMagic));
  w.U32(kFormat);
  w.U64(font.size());
  w.U64(Hash(font));
  w.F32(settings.bakePixels);
  w.U32(static_cast<uint32_t>(settings.spreadPixels));
  w.U32(static_cast<uint32_t>(atlas.width));
  w.U32(static_cast<uint32_t>(atlas.height));
  w.F32(atlas.ascent);
  w.F32(atlas.descent);
  w.F32(atlas.lineGap);
  for (const Glyph& g : atlas.glyphs) {
    w.U32(uint32_t(g.baked) | uint32_t(g.visible) << 1);
    for (float v :
         {g.advance, g.left, g.bottom, g.right, g.top, g.uvMinX, g.uvMinY, g.uvMaxX, g.uvMaxY})
      w.F32(v);
  }
  for (float k : atlas.kerning) w.F32(k);
  w.Bytes(atlas.pixels);
  w.U64(Hash(w.out()));
  return std::move(w.out());
}

std::string Decode(std::span<const uint8_t> stored, const std::vector<uint8_t>& font,
                   const BakeSettings& settings, Atlas& out) {
  if (stored.size() < kFixedBytes || std::memcmp(stored.data(), kMagic, sizeof kMagic) != 0)
    return "not a stored atlas";
  Reader r(stored);
  r.Bytes(sizeof kMagic);
  if (r.U32() != kFormat) return "a stored atlas of another format";
  const uint64_t fontBytes = r.U64(), fontHash = r.U64();
  const float bakePixels = r.F32();
  const int spread = static_cast<int>(r.U32());
  const uint32_t width = r.U32(), height = r.U32();
  if (width != kAtlasWidth || height == 0 || height > kMaxAtlasHeight ||
      stored.size() != kFixedBytes + size_t(width) * height)
    return "damaged (its size does not match its header)";
  const auto body = stored.first(stored.size() - 8);
  uint64_t storedHash = 0;
  for (int k = 7; k >= 0; --k) storedHash = storedHash << 8 | stored[body.size() + size_t(k)];
  if (Hash(body) != storedHash) return "damaged (its hash does not match)";
  if (fontBytes != font.size() || fontHash != Hash(font)) return "baked from another font file";
  if (!(BakeSettings{bakePixels, spread} == settings)) return "baked at other settings";

  out = Atlas{};
  out.bakePixels = bakePixels;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.ascent = r.F32();
  out.descent = r.F32();
  out.lineGap = r.F32();
  for (Glyph& g : out.glyphs) {
    const uint32_t flags = r.U32();
    g.baked = flags & 1;
    g.visible = flags & 2;
    for (float* v : {&g.advance, &g.left, &g.bottom, &g.right, &g.top, &g.uvMinX, &g.uvMinY,
                     &g.uvMaxX, &g.uvMaxY})
      *v = r.F32();
  }
  out.kerning.resize(kKernSpan * kKernSpan);
  for (float& k : out.kerning) k = r.F32();
  const auto pixels = r.Bytes(size_t(width) * height);
  out.pixels.assign(pixels.begin(), pixels.end());
  return {};
}

std::string Prepare(const std::vector<uint8_t>& font, const BakeSettings& settings,
                    std::span<const uint8_t> stored, Atlas& out, std::string& note) {
  note.clear();
  if (!stored.empty()) {
    std::string why = Decode(stored, font, settings, out);
    if (why.empty()) return {};
    note = "the built-in atlas is not used: " + why + "; baking the font's atlas now";
  }
  return Bake(font, settings, out);
}

}  // namespace engine::font_atlas
