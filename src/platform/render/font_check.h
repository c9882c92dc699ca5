// The TrueType validator the font loader runs before stb_truetype reads a
// file: the table directory, the character map, the kerning tables and each
// outline to be baked are checked against the file's bytes the way
// stb_truetype will read them (see font_check.cpp). Each check returns an
// empty string when the part is sound, else what is wrong with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::font_check {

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

/// The table directory, 'head', 'maxp', 'loca', 'glyf' bounds and the
/// kerning tables; fills `layout` as it goes.
std::string CheckStructure(const std::vector<uint8_t>& f, TableLayout& layout);

/// The character map stb_truetype chose (at offset `at` in the file, inside
/// 'cmap'), for every read its glyph lookup can make.
std::string CheckCharacterMap(const std::vector<uint8_t>& f, const TableSpan& cmap, uint64_t at);

struct OutlineExtent {
  int32_t maxAbs = 0;    // largest |coordinate| of the outline's points
  int64_t vertices = 0;  // what stb allocates for it
};

/// Reads the 'glyf' outlines as stb_truetype does and refuses what would
/// make it read past a glyph, recurse without end or overflow a short.
/// Remembers the glyphs it has checked (composites share components).
/// Keeps a reference to `f`, which must outlive it.
class OutlineCheck {
 public:
  using Extent = OutlineExtent;
  OutlineCheck(const std::vector<uint8_t>& f, const TableLayout& layout);
  ~OutlineCheck();
  /// Empty when glyph `glyph` can be handed to stb_truetype.
  std::string Check(uint32_t glyph, Extent& out);

 private:
  struct Reader;
  std::unique_ptr<Reader> reader_;
};

}  // namespace engine::font_check
