// Font: loads a TrueType file, checks its structure, and bakes the Latin-1
// glyphs into one signed-distance atlas so text of any pixel size can be
// drawn from one texture and measured without GL.
//
// stb_truetype trusts the file it is given, so before handing it over we
// check the table directory, the glyph location table, the character map
// stb will use (and every glyph index it gives for a character we bake,
// before anything is read at that index) and the kerning tables ('kern'
// headers, every pair-adjustment read in 'GPOS') against the file's size,
// and then every outline we bake the way stb_truetype will read it: points
// and flags inside the glyph's bytes, contours in order, composite glyphs at
// most kMaxGlyphDepth deep without cycles, coordinates that stay within a
// short after a component's transform (stb converts them to short), at most
// kMaxGlyphVertices points per glyph and a bounded amount of distance-field
// work for the whole font. A font that fails is refused with a message
// instead of being read out of bounds, recursing for ever or stalling the
// start; a font is outside data like any other.
//
// Distances are stored with 128 on the outline and fall to 0 at
// spreadPixels outside it (255 that far inside), so the shader's edge is
// the 0.5 level at every scale.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/render/render.h"
#include "platform/render/stb_warnings.h"

LL_STB_BEGIN
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
LL_STB_END

namespace engine {

namespace {

constexpr size_t kMaxFontBytes = 32u << 20;  // bytes; DejaVu Sans Bold is ~0.7 MB
constexpr int kAtlasWidth = 512;             // atlas pixels
constexpr int kGlyphGap = 1;                 // atlas pixels between glyphs
constexpr uint32_t kFirstKerned = 32, kLastKerned = 126;
constexpr uint32_t kKernSpan = kLastKerned - kFirstKerned + 1;

uint32_t U16(const uint8_t* p) {
  return uint32_t(p[0]) << 8 | p[1];
}
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

constexpr int kMaxGlyphDepth = 8;              // composite glyphs inside composite glyphs
constexpr int64_t kMaxGlyphVertices = 20'000;  // outline points of one baked glyph
constexpr int64_t kMaxFieldWork =
    60'000'000;  // pixels x outline points, all glyphs (DejaVu Sans Bold: 9 M)

struct TableSpan {
  uint32_t offset = 0, length = 0;
};

struct TableLayout {
  TableSpan glyf, loca;
  int locFormat = 0;
  uint32_t numGlyphs = 0;
  TableSpan cmap, gpos;  // gpos.length is 0 when the font has none
};

// The character map stb_truetype chose (its offset in the file, inside
// 'cmap'), checked for every read its glyph lookup can make: the segment
// arrays and the binary-search header of format 4, the group array of
// formats 12 and 13. Formats it cannot read are refused too, since it
// asserts on them.
std::string CheckCharacterMap(const std::vector<uint8_t>& f, const TableSpan& cmap, uint64_t at) {
  if (at < cmap.offset || at + 8 > uint64_t(cmap.offset) + cmap.length)
    return "the character map lies outside 'cmap'";
  const uint8_t* sub = f.data() + at;
  const uint32_t format = U16(sub);
  const uint64_t length = format >= 8 ? U32(sub + 4) : U16(sub + 2);
  if (at + length > uint64_t(cmap.offset) + cmap.length)
    return "a 'cmap' subtable runs past its end";
  switch (format) {
    case 0:
      return {};  // stb reads only below its length
    case 6:
      if (length < 10 || 10ull + 2ull * U16(sub + 8) > length)
        return "the character map (format 6) runs past its end";
      return {};
    case 12:
    case 13:
      if (length < 16 || 16ull + 12ull * U32(sub + 12) > length)
        return "the character map (format " + std::to_string(format) + ") runs past its end";
      return {};
    case 4: {
      if (length < 14) return "the character map (format 4) is too short";
      const uint32_t segX2 = U16(sub + 6), searchRange = U16(sub + 8);
      const uint32_t entrySelector = U16(sub + 10), rangeShift = U16(sub + 12);
      const uint32_t segments = segX2 / 2;
      if (segments == 0 || segX2 % 2 != 0) return "the character map (format 4) has no segments";
      // The binary search trusts these three; only their standard values keep
      // it inside the segment arrays.
      uint32_t power = 1, log = 0;
      while (power * 2 <= segments) power *= 2, ++log;
      if (searchRange != 2 * power || entrySelector != log || rangeShift != segX2 - 2 * power)
        return "the character map (format 4) has a wrong search header";
      const uint64_t rangeOffsets = 16ull + 6ull * segments;  // idRangeOffset[0]
      if (rangeOffsets + 2ull * segments > length)
        return "the character map (format 4) runs past its end";
      for (uint32_t i = 0; i < segments; ++i) {
        const uint32_t end = U16(sub + 14 + 2 * i), start = U16(sub + 16 + segX2 + 2 * i);
        const uint32_t rangeOffset = U16(sub + rangeOffsets + 2 * i);
        if (rangeOffset == 0 || start > end) continue;
        if (rangeOffsets + 2ull * i + rangeOffset + 2ull * (end - start) + 2 > length)
          return "the character map (format 4) points past its end";
      }
      return {};
    }
    default:
      return "the character map's format " + std::to_string(format) + " is not supported";
  }
}

// Checks every read stb_truetype's kerning lookup makes in 'GPOS': the
// lookup list, each pair-adjustment lookup's subtables, their coverage and
// class tables, pair sets and class records. Offsets add up across levels,
// so each place is measured from the table's start.
std::string CheckPositioning(const std::vector<uint8_t>& f, const TableSpan& gpos) {
  if (gpos.length == 0) return {};
  const uint8_t* t = f.data() + gpos.offset;
  const uint64_t size = gpos.length;
  const auto fits = [&](uint64_t at, uint64_t n) { return at + n <= size; };
  const std::string damaged = "table 'GPOS' runs past its end";
  if (!fits(0, 4)) return damaged;
  if (U16(t) != 1 || U16(t + 2) != 0) return {};  // a version stb leaves unread
  if (!fits(0, 10)) return damaged;
  const uint64_t list = U16(t + 8);
  if (!fits(list, 2)) return damaged;
  const uint32_t lookups = U16(t + list);
  if (!fits(list + 2, 2ull * lookups)) return damaged;
  for (uint32_t i = 0; i < lookups; ++i) {
    const uint64_t lookup = list + U16(t + list + 2 + 2 * i);
    if (!fits(lookup, 6)) return damaged;
    if (U16(t + lookup) != 2) continue;  // only pair adjustments are read
    const uint32_t subtables = U16(t + lookup + 4);
    if (!fits(lookup + 6, 2ull * subtables)) return damaged;
    for (uint32_t s = 0; s < subtables; ++s) {
      const uint64_t sub = lookup + U16(t + lookup + 6 + 2 * s);
      if (!fits(sub, 4)) return damaged;
      const uint64_t coverage = sub + U16(t + sub + 2);
      if (!fits(coverage, 2)) return damaged;
      const uint32_t coverageFormat = U16(t + coverage);
      if (coverageFormat != 1 && coverageFormat != 2) continue;
      if (!fits(coverage, 4)) return damaged;
      const uint32_t count = U16(t + coverage + 2);
      int64_t lastIndex = -1;  // the highest coverage index a lookup can return
      if (coverageFormat == 1) {
        if (!fits(coverage + 4, 2ull * count)) return damaged;
        lastIndex = int64_t(count) - 1;
      } else {
        if (!fits(coverage + 4, 6ull * count)) return damaged;
        for (uint32_t r = 0; r < count; ++r) {
          const uint8_t* range = t + coverage + 4 + 6 * r;
          if (U16(range) <= U16(range + 2))
            lastIndex = std::max<int64_t>(lastIndex, U16(range + 4) + U16(range + 2) - U16(range));
        }
      }
      const uint32_t posFormat = U16(t + sub);
      if (posFormat != 1 && posFormat != 2) continue;
      if (!fits(sub, 8)) return damaged;
      if (U16(t + sub + 4) != 4 || U16(t + sub + 6) != 0) continue;  // value formats stb skips
      if (posFormat == 1) {
        if (!fits(sub, 10)) return damaged;
        const uint32_t pairSets = U16(t + sub + 8);
        // stb reads the pair set of a coverage index before comparing it with the count.
        if (lastIndex >= int64_t(pairSets))
          return "table 'GPOS' covers more glyphs than it has pairs for";
        if (!fits(sub + 10, 2ull * pairSets)) return damaged;
        for (uint32_t p = 0; p < pairSets; ++p) {
          const uint64_t set = sub + U16(t + sub + 10 + 2 * p);
          if (!fits(set, 2) || !fits(set + 2, 4ull * U16(t + set))) return damaged;
        }
      } else {
        if (!fits(sub, 16)) return damaged;
        for (uint64_t classDef : {sub + U16(t + sub + 8), sub + U16(t + sub + 10)}) {
          if (!fits(classDef, 2)) return damaged;
          const uint32_t classFormat = U16(t + classDef);
          if (classFormat == 1) {
            if (!fits(classDef, 6) || !fits(classDef + 6, 2ull * U16(t + classDef + 4)))
              return damaged;
          } else if (classFormat == 2) {
            if (!fits(classDef, 4) || !fits(classDef + 4, 6ull * U16(t + classDef + 2)))
              return damaged;
          }
        }
        if (!fits(sub + 16, 2ull * U16(t + sub + 12) * U16(t + sub + 14))) return damaged;
      }
    }
  }
  return {};
}

// Returns an empty string when the file's structure is sound, else the fault.
std::string CheckStructure(const std::vector<uint8_t>& f, TableLayout& layout) {
  const size_t size = f.size();
  if (size < 12) return "file too short for a font header";
  const uint32_t tag = U32(f.data());
  if (tag == 0x74746366) return "font collections (.ttc) are not supported";
  const bool trueType = tag == 0x00010000 || tag == 0x74727565;
  if (tag == 0x4F54544F) return "CFF outlines (.otf) are not supported; use a TrueType font";
  if (!trueType) return "not a TrueType or OpenType font";
  const uint32_t numTables = U16(f.data() + 4);
  if (numTables == 0 || 12 + 16ull * numTables > size) return "table directory runs past the end";
  std::map<std::string, TableSpan> tables;
  for (uint32_t i = 0; i < numTables; ++i) {
    const uint8_t* rec = f.data() + 12 + 16 * i;
    TableSpan span{U32(rec + 8), U32(rec + 12)};
    std::string name(reinterpret_cast<const char*>(rec), 4);
    if (uint64_t(span.offset) + span.length > size) return "table '" + name + "' runs past the end";
    tables.emplace(name, span);  // the first of two, as stb_truetype takes it
  }
  const std::vector<std::string> required = {"cmap", "head", "hhea", "hmtx",
                                             "maxp", "loca", "glyf"};
  for (const auto& name : required) {
    if (!tables.count(name)) return "table '" + name + "' is missing";
  }
  const TableSpan head = tables["head"], hhea = tables["hhea"], maxp = tables["maxp"];
  if (head.length < 54 || hhea.length < 36 || maxp.length < 6) return "a header table is too short";
  const uint32_t numGlyphs = U16(f.data() + maxp.offset + 4);
  if (numGlyphs == 0) return "the font has no glyphs";
  const int ascender = static_cast<int16_t>(U16(f.data() + hhea.offset + 4));
  const int descender = static_cast<int16_t>(U16(f.data() + hhea.offset + 6));
  if (ascender - descender <= 0) return "table 'hhea' has no height (ascender <= descender)";
  const uint32_t numHMetrics = U16(f.data() + hhea.offset + 34);
  if (numHMetrics == 0 || numHMetrics > numGlyphs ||
      tables["hmtx"].length < 4ull * numHMetrics + 2ull * (numGlyphs - numHMetrics)) {
    return "table 'hmtx' does not match the glyph count";
  }
  const TableSpan cmap = tables["cmap"];
  if (cmap.length < 4) return "table 'cmap' is too short";
  const uint32_t subtables = U16(f.data() + cmap.offset + 2);
  if (4ull + 8ull * subtables > cmap.length) return "table 'cmap' runs past its end";
  for (uint32_t i = 0; i < subtables; ++i) {
    const uint32_t at = U32(f.data() + cmap.offset + 4 + 8 * i + 4);
    if (uint64_t(at) + 8 > cmap.length) return "a 'cmap' subtable runs past its end";
    const uint8_t* sub = f.data() + cmap.offset + at;
    const uint32_t format = U16(sub);
    const uint64_t length = format >= 8 ? U32(sub + 4) : U16(sub + 2);
    if (at + length > cmap.length) return "a 'cmap' subtable runs past its end";
  }
  if (auto kern = tables.find("kern"); kern != tables.end()) {
    const TableSpan k = kern->second;
    if (k.length < 18 || 18ull + 6ull * U16(f.data() + k.offset + 10) > k.length)
      return "table 'kern' runs past its end";
  }
  {
    const int locFormat = static_cast<int16_t>(U16(f.data() + head.offset + 50));
    if (locFormat != 0 && locFormat != 1) return "table 'head' has an unknown location format";
    const TableSpan loca = tables["loca"], glyf = tables["glyf"];
    const uint32_t entry = locFormat ? 4 : 2;
    if (uint64_t(loca.length) < uint64_t(entry) * (numGlyphs + 1))
      return "table 'loca' is too short";
    uint64_t previous = 0;
    for (uint32_t g = 0; g <= numGlyphs; ++g) {
      const uint8_t* p = f.data() + loca.offset + g * entry;
      const uint64_t at = locFormat ? U32(p) : uint64_t(U16(p)) * 2;
      if (at < previous || at > glyf.length) return "table 'loca' points outside 'glyf'";
      if (g > 0 && at - previous > 0 && at - previous < 10) return "a glyph is too short";
      previous = at;
    }
    layout = {glyf, loca, locFormat, numGlyphs, cmap, {}};
  }
  if (auto gpos = tables.find("GPOS"); gpos != tables.end()) layout.gpos = gpos->second;
  return CheckPositioning(f, layout.gpos);
}

// Reads the 'glyf' outlines as stb_truetype does and refuses what would
// make it read past a glyph, recurse without end or overflow a short.
class OutlineCheck {
 public:
  OutlineCheck(const std::vector<uint8_t>& f, const TableSpan& glyf, const TableSpan& loca,
               int locFormat, uint32_t numGlyphs)
      : f_(f), glyf_(glyf), loca_(loca), locFormat_(locFormat), numGlyphs_(numGlyphs) {}

  struct Extent {
    int32_t maxAbs = 0;    // largest |coordinate| of the outline's points
    int64_t vertices = 0;  // what stb allocates for it
  };

  // Empty when glyph `g` can be handed to stb_truetype.
  std::string Check(uint32_t g, Extent& out) { return Visit(g, 0, out); }

 private:
  enum class State { Unseen, Visiting, Done };
  struct Known {
    State state = State::Unseen;
    Extent extent;
  };

  uint32_t LocaAt(uint32_t g) const {
    const uint8_t* p = f_.data() + loca_.offset + g * (locFormat_ ? 4 : 2);
    return locFormat_ ? U32(p) : U16(p) * 2;
  }

  std::string Visit(uint32_t g, int depth, Extent& out) {
    if (g >= numGlyphs_)
      return "a composite glyph names glyph " + std::to_string(g) + ", past the glyph count";
    Known& known = known_[g];
    if (known.state == State::Done) {
      out = known.extent;
      return {};
    }
    if (known.state == State::Visiting) return "a composite glyph includes itself";
    if (depth > kMaxGlyphDepth)
      return "composite glyphs nested deeper than " + std::to_string(kMaxGlyphDepth);
    known.state = State::Visiting;
    const uint32_t start = LocaAt(g), end = LocaAt(g + 1);  // checked against 'glyf' already
    Extent extent;
    std::string why;
    if (end > start) {
      const uint8_t* p = f_.data() + glyf_.offset + start;
      const size_t length = end - start;
      const int contours = static_cast<int16_t>(U16(p));
      why =
          contours >= 0 ? Simple(p, length, contours, extent) : Composite(p, length, depth, extent);
    }
    if (!why.empty()) return "glyph " + std::to_string(g) + ": " + why;
    if (extent.vertices > kMaxGlyphVertices)
      return "glyph " + std::to_string(g) + " has more than " + std::to_string(kMaxGlyphVertices) +
             " outline points";
    known_[g] = {State::Done, extent};
    out = extent;
    return {};
  }

  static std::string Simple(const uint8_t* p, size_t length, int contours, Extent& out) {
    if (contours == 0) return {};
    size_t at = 10;
    if (at + 2ull * contours + 2 > length) return "its contour list runs past its end";
    int previousEnd = -1;
    for (int c = 0; c < contours; ++c) {
      const int endPoint = static_cast<int>(U16(p + at + 2 * c));
      if (endPoint <= previousEnd) return "its contours are out of order";
      previousEnd = endPoint;
    }
    const int points = previousEnd + 1;
    at += 2ull * contours;
    at += 2 + U16(p + at);  // instructions
    if (at > length) return "its instructions run past its end";
    std::vector<uint8_t> flags(static_cast<size_t>(points));
    for (int i = 0; i < points;) {
      if (at >= length) return "its flags run past its end";
      const uint8_t flag = p[at++];
      int repeat = 0;
      if (flag & 8) {
        if (at >= length) return "its flags run past its end";
        repeat = p[at++];
      }
      for (int k = 0; k <= repeat && i < points; ++k) flags[static_cast<size_t>(i++)] = flag;
    }
    // x with bits 2 (a byte) and 16 (its sign, or "same" without bit 2), then y with 4 and 32.
    if (points + 2ll * contours > kMaxGlyphVertices)
      return "more than " + std::to_string(kMaxGlyphVertices) + " outline points";
    int32_t maxAbs = 0;
    for (const auto& [shortBit, sameBit] : {std::pair{2, 16}, std::pair{4, 32}}) {
      int32_t v = 0;  // no overflow: at most kMaxGlyphVertices steps of a short
      for (int i = 0; i < points; ++i) {
        const uint8_t flag = flags[static_cast<size_t>(i)];
        if (flag & shortBit) {
          if (at + 1 > length) return "its coordinates run past its end";
          v += (flag & sameBit) ? p[at] : -int32_t(p[at]);
          at += 1;
        } else if (!(flag & sameBit)) {
          if (at + 2 > length) return "its coordinates run past its end";
          v += static_cast<int16_t>(U16(p + at));
          at += 2;
        }
        const int16_t kept = static_cast<int16_t>(v);  // stb keeps each point as a short
        maxAbs = std::max(maxAbs, std::abs(int32_t(kept)));
      }
    }
    // A last contour of one control point makes stb look at the point after it.
    const int lastStart = contours > 1 ? static_cast<int>(U16(p + 10 + 2 * (contours - 2))) + 1 : 0;
    if (lastStart == points - 1 && !(flags.back() & 1))
      return "its last contour is a lone control point";
    out.maxAbs = maxAbs;
    out.vertices = points + 2ll * contours;
    return {};
  }

  std::string Composite(const uint8_t* p, size_t length, int depth, Extent& out) {
    size_t at = 10;
    for (bool more = true; more;) {
      if (at + 4 > length) return "its components run past its end";
      const uint32_t flags = U16(p + at), child = U16(p + at + 2);
      at += 4;
      if (!(flags & 2)) return "a component placed by matching points is not supported";
      float mtx[6] = {1, 0, 0, 1, 0, 0};
      const size_t args = (flags & 1) ? 4 : 2;
      const size_t transform = (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
      if (at + args + transform > length) return "its components run past its end";
      if (flags & 1) {
        mtx[4] = static_cast<int16_t>(U16(p + at));
        mtx[5] = static_cast<int16_t>(U16(p + at + 2));
      } else {
        mtx[4] = static_cast<int8_t>(p[at]);
        mtx[5] = static_cast<int8_t>(p[at + 1]);
      }
      at += args;
      const auto f2dot14 = [&](size_t k) {
        return static_cast<int16_t>(U16(p + at + 2 * k)) / 16384.0f;
      };
      if (flags & 8) {
        mtx[0] = mtx[3] = f2dot14(0);
      } else if (flags & 0x40) {
        mtx[0] = f2dot14(0);
        mtx[3] = f2dot14(1);
      } else if (flags & 0x80) {
        for (int k = 0; k < 4; ++k) mtx[k] = f2dot14(static_cast<size_t>(k));
      }
      at += transform;
      Extent inner;
      if (std::string why = Visit(child, depth + 1, inner); !why.empty()) return why;
      // stb scales by the column lengths and converts the result to a short.
      const double m = std::sqrt(double(mtx[0]) * mtx[0] + double(mtx[1]) * mtx[1]);
      const double n = std::sqrt(double(mtx[2]) * mtx[2] + double(mtx[3]) * mtx[3]);
      const double a = inner.maxAbs;
      const double x = m * (std::fabs(mtx[0]) * a + std::fabs(mtx[2]) * a + std::fabs(mtx[4]));
      const double y = n * (std::fabs(mtx[1]) * a + std::fabs(mtx[3]) * a + std::fabs(mtx[5]));
      if (x > 32767 || y > 32767) return "a component is placed outside the coordinate range";
      out.maxAbs = std::max<int32_t>(out.maxAbs, static_cast<int32_t>(std::ceil(std::max(x, y))));
      out.vertices += inner.vertices;
      if (out.vertices > kMaxGlyphVertices) return "its components have too many points";
      more = flags & 0x20;
    }
    return {};
  }

  const std::vector<uint8_t>& f_;
  TableSpan glyf_, loca_;
  int locFormat_;
  uint32_t numGlyphs_;
  std::map<uint32_t, Known> known_;
};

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

std::unique_ptr<Font> Font::Load(const std::string& path, std::string& error,
                                 const FontSettings& settings) {
  const auto fail = [&](const std::string& why) {
    error = "font " + path + ": " + why;
    return nullptr;
  };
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
  if (std::string why = CheckStructure(data->file, layout); !why.empty()) return fail(why);
  OutlineCheck outlines(data->file, layout.glyf, layout.loca, layout.locFormat, layout.numGlyphs);
  stbtt_fontinfo& info = data->info;
  if (!stbtt_InitFont(&info, data->file.data(), 0)) return fail("not a font that can be read");
  if (std::string why = CheckCharacterMap(data->file, layout.cmap, uint64_t(info.index_map));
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
    Bitmap b{cp};
    int xoff = 0, yoff = 0;
    b.pixels = stbtt_GetGlyphSDF(&info, scale, index, spread, 128, distanceScale, &b.width,
                                 &b.height, &xoff, &yoff);
    if (!b.pixels || b.width <= 0 || b.height <= 0 || b.width > kAtlasWidth) {
      if (b.pixels) stbtt_FreeSDF(b.pixels, nullptr);
      continue;
    }
    g.visible = true;
    g.left = float(xoff);
    g.right = float(xoff + b.width);
    g.top = float(-yoff);
    g.bottom = float(-(yoff + b.height));
    bitmaps.push_back(b);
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
