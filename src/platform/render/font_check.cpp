// The TrueType validator: stb_truetype trusts the file it is given, so
// before handing it over we check the table directory, the glyph location
// table, the character map stb will use (and every glyph index it gives for
// a character we bake, before anything is read at that index) and the
// kerning tables ('kern' headers, every pair-adjustment read in 'GPOS')
// against the file's size, and then every outline we bake the way
// stb_truetype will read it: points and flags inside the glyph's bytes,
// contours in order, composite glyphs at most kMaxGlyphDepth deep without
// cycles, coordinates that stay within a short after a component's
// transform (stb converts them to short), at most kMaxGlyphVertices points
// per glyph. A font that fails is refused with a message instead of being
// read out of bounds or recursing for ever; a font is outside data like any
// other.
#include "platform/render/font_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace engine::font_check {

namespace {

uint32_t U16(const uint8_t* p) {
  return uint32_t(p[0]) << 8 | p[1];
}
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The character map stb_truetype chose (its offset in the file, inside
// 'cmap'), checked for every read its glyph lookup can make: the segment
// arrays and the binary-search header of format 4, the group array of
// formats 12 and 13. Formats it cannot read are refused too, since it
// asserts on them.
std::string CharacterMapFault(const std::vector<uint8_t>& f, const TableSpan& cmap, uint64_t at) {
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
  // Each return makes its own string from this, so every one can be moved.
  const char* const damaged = "table 'GPOS' runs past its end";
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
std::string StructureFault(const std::vector<uint8_t>& f, TableLayout& layout) {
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
class OutlineReader {
 public:
  OutlineReader(const std::vector<uint8_t>& f, const TableSpan& glyf, const TableSpan& loca,
                int locFormat, uint32_t numGlyphs)
      : f_(f), glyf_(glyf), loca_(loca), locFormat_(locFormat), numGlyphs_(numGlyphs) {}

  using Extent = OutlineExtent;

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
}  // namespace

std::string CheckCharacterMap(const std::vector<uint8_t>& f, const TableSpan& cmap, uint64_t at) {
  return CharacterMapFault(f, cmap, at);
}

std::string CheckStructure(const std::vector<uint8_t>& f, TableLayout& layout) {
  return StructureFault(f, layout);
}

struct OutlineCheck::Reader : OutlineReader {
  using OutlineReader::OutlineReader;
};

OutlineCheck::OutlineCheck(const std::vector<uint8_t>& f, const TableLayout& layout)
    : reader_(std::make_unique<Reader>(f, layout.glyf, layout.loca, layout.locFormat,
                                       layout.numGlyphs)) {}
OutlineCheck::~OutlineCheck() = default;

std::string OutlineCheck::Check(uint32_t glyph, Extent& out) {
  return reader_->Check(glyph, out);
}

}  // namespace engine::font_check
