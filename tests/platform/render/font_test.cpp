#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "gl_fixture.h"
#include "platform/render/font_atlas.h"
#include "platform/render/render.h"
#include "support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string FontPath() {
  return testing::AssetsRoot() + "/Fonts/DejaVuSans-Bold.ttf";
}

/// Why the font at `path` is refused; empty when it loads.
std::string Refusal(const std::string& path) {
  auto font = Font::Load(path);
  return font ? std::string() : font.error();
}

const Font& SharedFont() {
  static std::unique_ptr<Font> font = [] {
    auto f = Font::Load(FontPath());
    EXPECT_TRUE(f) << f.error();
    return f ? std::move(f).value() : Font::Blank();
  }();
  return *font;
}

std::vector<char> ReadAll(const std::string& path) {
  // Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
  // cannot be opened gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Font, MeasuresLinesAndScalesWithSize) {
  const Font& font = SharedFont();
  const Vec2 one = font.MeasureText("Level 12", 20);
  EXPECT_GT(one.x, 50);
  EXPECT_LT(one.x, 110);
  // Width is proportional to size, so doubling 20 to 40 doubles it, within rounding.
  EXPECT_NEAR(font.MeasureText("Level 12", 40).x, 2 * one.x, 0.01f);
  EXPECT_GT(font.MeasureText("Level 123", 20).x, one.x);

  // Two lines: the widest decides the width; the height grows by a line.
  const Vec2 two = font.MeasureText("WOW LEVEL 3\nCOMPLETED!", 20);
  EXPECT_FLOAT_EQ(
      two.x, std::max(font.MeasureText("WOW LEVEL 3", 20).x, font.MeasureText("COMPLETED!", 20).x));
  // The two strings differ in text as well as in line count, so this also shows that height
  // depends on the number of lines and not on the letters.
  EXPECT_NEAR(two.y - one.y, font.LineHeight(20), 0.01f);
  EXPECT_EQ(font.MeasureText("", 20), Vec2(0));
  // A size of zero or infinity measures as nothing rather than giving infinite or NaN extents.
  EXPECT_EQ(font.MeasureText("abc", 0), Vec2(0));
  EXPECT_EQ(font.MeasureText("abc", std::numeric_limits<float>::infinity()), Vec2(0));
}

TEST(Font, KernsPairsThatNeedIt) {
  const Font& font = SharedFont();
  // Measured together, the pair must be over one pixel narrower than its letters measured apart,
  // which kerning alone can explain.
  const float av = font.MeasureText("AV", 100).x;
  const float apart = font.MeasureText("A", 100).x + font.MeasureText("V", 100).x;
  EXPECT_LT(av, apart - 1);
}

TEST(Font, CharactersOutsideTheAtlasDrawAsQuestionMarksAndControlsAreSkipped) {
  const Font& font = SharedFont();
  struct Case {
    const char* text;
    // Text expected to measure the same. Stray bytes give one question mark each, while a sequence
    // cut short gives one for the whole of it.
    const char* drawnAs;
  } cases[] = {
      {"\xE2\x82\xAC", "?"},                       // the euro sign: not in Latin-1
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // Latin-1 letters are baked
      {"\xFF\xFE", "??"},                          // bytes that are not UTF-8
      {"\xE2\x82", "?"},                           // a sequence cut short
      {"a\rb\x01", "ab"},
      {"a\tb", "a b"},
  };
  // Widths are compared, not pictures, so a case shows how many characters of which advance were
  // laid out.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(font.MeasureText(c.text, 30).x, font.MeasureText(c.drawnAs, 30).x) << c.drawnAs;
  }
}

TEST(Font, LayoutPlacesGlyphsInsideTheMeasuredBox) {
  const Font& font = SharedFont();
  std::vector<Font::Quad> quads;
  const Vec2 top{100, 300};
  font.Layout("Hi there\nsecond", top, 24, TextAlign::Left, quads);
  // "Hi there" has 7 visible letters and "second" has 6, which makes 13; the space and the line
  // break add none.
  EXPECT_EQ(quads.size(), 13u) << "one quad per visible glyph, none for spaces";
  const Vec2 size = font.MeasureText("Hi there\nsecond", 24);
  for (const Font::Quad& q : quads) {
    // The distance field reaches a few pixels past the outline.
    EXPECT_GE(q.screen.x, top.x - 6);
    EXPECT_LE(q.screen.xMax(), top.x + size.x + 6);
    // Screen y grows upward and the text hangs from its top, so the box runs from top.y down to
    // top.y - size.y.
    EXPECT_LE(q.screen.yMax(), top.y + 4);
    EXPECT_GE(q.screen.y, top.y - size.y - 6);
    EXPECT_GT(q.uvMax.x, q.uvMin.x);
    EXPECT_LT(q.uvMax.y, q.uvMin.y) << "atlas rows run top down";
  }
}

TEST(Font, BadFilesAreRefusedWithTheirNameAndFault) {
  const test_support::ScratchDir dir{"font"};
  const std::vector<char> good = ReadAll(FontPath());
  ASSERT_GT(good.size(), 1000u);

  // Offset of the first table's length field in the table directory.
  std::vector<char> longTable = good;
  longTable[12 + 12] = static_cast<char>(0x7F);
  std::vector<char> noTables = good;
  noTables[4] = noTables[5] = 0;
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* fault;
  } cases[] = {
      {"empty.ttf", {}, "too short"},
      {"text.ttf", std::vector<char>(200, 'x'), "not a TrueType"},
      {"cut.ttf", std::vector<char>(good.begin(), good.begin() + good.size() / 2), "past the end"},
      {"long_table.ttf", longTable, "past the end"},
      {"no_tables.ttf", noTables, "table directory"},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    std::ofstream(path, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
    const std::string error = Refusal(path);
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
  const std::string error = Refusal((dir / "missing.ttf").string());
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// The shipped font with every glyph outline rewritten by `damage(bytes,
// glyph, outline start, outline length)`.
std::vector<char> WithGlyphs(
    const std::function<void(std::vector<char>&, uint32_t, size_t, size_t)>& damage) {
  std::vector<char> f = ReadAll(FontPath());
  // The casts to uint8_t matter where char is signed: a byte such as 0xFF would otherwise widen to
  // -1 and spoil the value.
  const auto u16 = [&](size_t at) { return uint32_t(uint8_t(f[at])) << 8 | uint8_t(f[at + 1]); };
  const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::map<std::string, size_t> tables;
  // Directory records are 16 bytes each and start at byte 12: a four-letter tag first, and the
  // table's file offset 8 bytes in.
  for (uint32_t i = 0; i < u16(4); ++i)
    tables[std::string(&f[12 + 16 * i], 4)] = u32(12 + 16 * i + 8);
  // The format field at byte 50 of 'head' tells how 'loca' stores offsets: 1 means 32-bit byte
  // offsets, otherwise 16-bit values holding half the offset, so a stored 100 means byte 200.
  const bool longOffsets = u16(tables.at("head") + 50) == 1;
  const uint32_t glyphs = u16(tables.at("maxp") + 4);
  const auto loca = [&](uint32_t g) {
    return longOffsets ? u32(tables.at("loca") + 4 * g) : 2 * u16(tables.at("loca") + 2 * g);
  };
  for (uint32_t g = 0; g < glyphs; ++g) {
    // 'loca' has one entry more than there are glyphs, so g + 1 is valid for the last glyph too.
    // Equal neighbours mean a glyph without an outline, such as a space.
    const size_t start = tables.at("glyf") + loca(g), length = loca(g + 1) - loca(g);
    // The 10-byte glyph header and the first fields after it must fit, or the damage would spill
    // into the next glyph. An edit that writes further has to check the length itself.
    if (length >= 16) damage(f, g, start, length);
  }
  return f;
}

// Stores the low 16 bits of v, high byte first, over two existing bytes. The file keeps its
// length, so table offsets stay valid.
void Put16(std::vector<char>& f, size_t at, uint32_t v) {
  f[at] = char(v >> 8);
  f[at + 1] = char(v);
}

TEST(Font, DamagedOutlinesAreRefusedBeforeTheyAreRead) {
  const test_support::ScratchDir dir{"font-outlines"};
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* fault;
  } cases[] = {
      {"self_composite.ttf", WithGlyphs([](std::vector<char>& f, uint32_t g, size_t at, size_t) {
         Put16(f, at, 0xFFFF);       // a composite
         Put16(f, at + 10, 0x0002);  // one component, byte offsets
         Put16(f, at + 12, g);       // ... of itself
       }),
       "includes itself"},
      {"points_past_the_end.ttf",
       WithGlyphs([](std::vector<char>& f, uint32_t, size_t at, size_t length) {
         Put16(f, at, 1);                      // one contour
         Put16(f, at + 10, uint32_t(length));  // of more points than bytes
         Put16(f, at + 12, 0);                 // no instructions
         std::fill(f.begin() + long(at + 14), f.begin() + long(at + length), 0);
       }),
       "run past its end"},
      {"component_off_the_range.ttf",
       WithGlyphs([](std::vector<char>& f, uint32_t g, size_t at, size_t length) {
         if (length < 20) return;
         Put16(f, at, 0xFFFF);
         Put16(f, at + 10, 0x0001 | 0x0002 | 0x0008);  // short offsets and a scale
         Put16(f, at + 12, g == 0 ? 1 : 0);
         Put16(f, at + 14, 0x7FFF);  // x offset 32767
         Put16(f, at + 16, 0);
         Put16(f, at + 18, 0x7FFF);  // scale almost 2
       }),
       "outside the coordinate range"},
      {"huge_boxes.ttf", WithGlyphs([](std::vector<char>& f, uint32_t, size_t at, size_t) {
         Put16(f, at + 2, uint32_t(-11000) & 0xFFFF);  // xMin
         Put16(f, at + 4, uint32_t(-11000) & 0xFFFF);  // yMin
         Put16(f, at + 6, 11000);                      // xMax
         Put16(f, at + 8, 11000);                      // yMax
       }),
       "take too long to draw"},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    std::ofstream(path, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
    const std::string error = Refusal(path);
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

// The shipped font with its tables edited by `edit(bytes, table offsets)`.
std::vector<char> WithTables(
    const std::function<void(std::vector<char>&, const std::map<std::string, size_t>&)>& edit) {
  std::vector<char> f = ReadAll(FontPath());
  const auto u16 = [&](size_t at) { return uint32_t(uint8_t(f[at])) << 8 | uint8_t(f[at + 1]); };
  std::map<std::string, size_t> tables;
  for (uint32_t i = 0; i < u16(4); ++i) {
    const size_t rec = 12 + 16 * i;
    // The 32-bit offset is read as two halves. It counts from the start of the file, so edits can
    // use it as an index directly.
    tables[std::string(&f[rec], 4)] = u16(rec + 8) << 16 | u16(rec + 10);
  }
  edit(f, tables);
  return f;
}

// The reading counterpart of Put16, for edits that follow offsets stored in the font.
uint32_t Get16(const std::vector<char>& f, size_t at) {
  return uint32_t(uint8_t(f[at])) << 8 | uint8_t(f[at + 1]);
}

// The shipped font's character maps: Unicode full (format 12) is the one
// read; pointing its record at the BMP map (format 4) makes that one read.
constexpr size_t kFullMapRecord = 4 + 8 * 4 + 4;  // offset field of the fifth record
// Counted from the start of 'cmap', as the offsets in its records are.
constexpr uint32_t kBmpMapOffset = 44;

// Overwrites both halves of the record's 32-bit offset, leaving its platform and encoding as they
// were, so the loader still picks this record but finds the format 4 map behind it.
void UseBmpMap(std::vector<char>& f, size_t cmap) {
  Put16(f, cmap + kFullMapRecord, 0);
  Put16(f, cmap + kFullMapRecord + 2, kBmpMapOffset);
}

TEST(Font, DamagedCharacterMapsAndKerningAreRefusedBeforeTheyAreRead) {
  const test_support::ScratchDir dir{"font-tables"};
  const auto write = [&](const char* name, const std::vector<char>& bytes) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  };
  using Tables = std::map<std::string, size_t>;
  // Offsets inside the shipped 'GPOS': its lookup list and the class-pair
  // subtable of its last pair-adjustment lookup.
  constexpr size_t kLookupList = 586, kClassPairs = 29282;
  ASSERT_EQ(Get16(ReadAll(FontPath()), 912 + kClassPairs), 2u) << "the shipped font changed";
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* fault;
  } cases[] = {
      {"groups_past_the_end.ttf", WithTables([](std::vector<char>& f, const Tables& t) {
         const size_t map = t.at("cmap") + Get16(f, t.at("cmap") + kFullMapRecord + 2);
         Put16(f, map + 12, 0x00FF);  // 16 M groups
       }),
       "(format 12) runs past its end"},
      {"wrong_search_header.ttf", WithTables([](std::vector<char>& f, const Tables& t) {
         UseBmpMap(f, t.at("cmap"));
         Put16(f, t.at("cmap") + kBmpMapOffset + 12, 0xFFFE);  // rangeShift far past the segments
       }),
       "wrong search header"},
      {"range_offset_past_the_end.ttf", WithTables([](std::vector<char>& f, const Tables& t) {
         UseBmpMap(f, t.at("cmap"));
         const size_t map = t.at("cmap") + kBmpMapOffset;
         const uint32_t segments = Get16(f, map + 6) / 2;
         Put16(f, map + 16 + 6 * segments, 0xFFFE);  // the first segment's idRangeOffset
       }),
       "points past its end"},
      {"unknown_map_format.ttf", WithTables([](std::vector<char>& f, const Tables& t) {
         UseBmpMap(f, t.at("cmap"));
         Put16(f, t.at("cmap") + kBmpMapOffset, 2);
       }),
       "format 2 is not supported"},
      {"lookups_past_the_end.ttf", WithTables([](std::vector<char>& f, const Tables& t) {
         Put16(f, t.at("GPOS") + kLookupList, 0xFFFF);
       }),
       "table 'GPOS' runs past its end"},
      {"class_records_past_the_end.ttf", WithTables([](std::vector<char>& f, const Tables& t) {
         Put16(f, t.at("GPOS") + kClassPairs + 12, 0xFFFF);  // class1Count
       }),
       "table 'GPOS' runs past its end"},
      {"coverage_past_the_end.ttf", WithTables([](std::vector<char>& f, const Tables& t) {
         const size_t pairs = t.at("GPOS") + kClassPairs;
         Put16(f, pairs + Get16(f, pairs + 2) + 2, 0xFFFF);  // coverage count
       }),
       "table 'GPOS' runs past its end"},
  };
  for (const Case& c : cases) {
    const std::string path = write(c.name, c.bytes);
    const std::string error = Refusal(path);
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }

  // A sound format 4 map passes the same checks and finds the same glyphs.
  const auto bmp = Font::Load(
      write("bmp_map.ttf",
            WithTables([](std::vector<char>& f, const Tables& t) { UseBmpMap(f, t.at("cmap")); })));
  ASSERT_TRUE(bmp) << bmp.error();
  EXPECT_FLOAT_EQ(bmp.value()->MeasureText("AVATAR Wave", 30).x,
                  SharedFont().MeasureText("AVATAR Wave", 30).x);
}

// A font of 28 glyphs built from nothing: .notdef, space and a square for
// each of "A" to "Z". Its character map (format 4) sends the letters to
// glyphs `firstLetterGlyph` onwards; 2 is where they are. 'hmtx' comes last
// in the file, so a metrics read past it runs off the end of the bytes.
// The font fuzz target's tiny.ttf is TinyFont(2) and its
// regression-letters-past-the-glyph-count.ttf is TinyFont(60000).
std::vector<char> TinyFont(uint32_t firstLetterGlyph) {
  constexpr uint32_t kGlyphs = 28;
  using Bytes = std::vector<char>;
  const auto put16 = [](Bytes& b, uint32_t v) {
    b.push_back(char(v >> 8));
    b.push_back(char(v));
  };
  const auto put32 = [&](Bytes& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
  };
  Bytes glyf, loca;
  for (int i = 0; i < 3; ++i) put16(loca, 0);  // .notdef and space have no outline
  for (uint32_t letter = 0; letter < 26; ++letter) {
    put16(glyf, 1);  // one contour
    for (uint32_t v : {100u, 0u, 600u, 700u}) put16(glyf, v);
    put16(glyf, 3);                                 // its last point
    put16(glyf, 0);                                 // no instructions
    for (int i = 0; i < 4; ++i) glyf.push_back(1);  // on the curve, x and y in two bytes each
    for (uint32_t x : {100u, 500u, 0u, uint32_t(-500)}) put16(glyf, x & 0xFFFF);  // x steps
    for (uint32_t y : {0u, 0u, 700u, 0u}) put16(glyf, y);                         // y steps
    put16(loca, uint32_t(glyf.size() / 2));
  }
  Bytes head(54, 0), hhea(36, 0), maxp, hmtx, cmap;
  const auto set16 = [](Bytes& b, size_t at, uint32_t v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
  };
  set16(head, 0, 1);
  set16(head, 12, 0x5F0F);
  set16(head, 14, 0x3CF5);
  set16(head, 18, 1000);  // units per em
  set16(head, 40, 600);
  set16(head, 42, 700);
  set16(hhea, 0, 1);
  set16(hhea, 4, 800);                      // ascender
  set16(hhea, 6, uint32_t(-200) & 0xFFFF);  // descender
  set16(hhea, 34, kGlyphs);                 // every glyph has a long metric
  put32(maxp, 0x00005000);
  put16(maxp, kGlyphs);
  for (uint32_t g = 0; g < kGlyphs; ++g) {
    put16(hmtx, 700);
    put16(hmtx, 100);
  }
  put16(cmap, 0);
  put16(cmap, 1);  // one map: Windows, Unicode BMP
  put16(cmap, 3);
  put16(cmap, 1);
  put32(cmap, 12);
  const uint32_t ends[] = {' ', 'Z', 0xFFFF}, starts[] = {' ', 'A', 0xFFFF};
  const uint32_t deltas[] = {1u - ' ', firstLetterGlyph - 'A', 1};
  for (uint32_t v : {4u, 40u, 0u, 6u, 4u, 1u, 2u}) put16(cmap, v);  // three segments
  for (uint32_t v : ends) put16(cmap, v);
  put16(cmap, 0);
  for (uint32_t v : starts) put16(cmap, v);
  for (uint32_t v : deltas) put16(cmap, v & 0xFFFF);
  for (int i = 0; i < 3; ++i) put16(cmap, 0);  // no range offsets

  const std::pair<const char*, const Bytes*> tables[] = {
      {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
      {"loca", &loca}, {"maxp", &maxp}, {"hmtx", &hmtx}};
  Bytes font;
  put32(font, 0x00010000);
  for (uint32_t v : {7u, 64u, 2u, 48u}) put16(font, v);
  uint32_t at = 12 + 16 * 7;
  for (const auto& [tag, bytes] : tables) {
    font.insert(font.end(), tag, tag + 4);
    put32(font, 0);  // checksums are not read
    put32(font, at);
    put32(font, uint32_t(bytes->size()));
    at += uint32_t(bytes->size() + 3) / 4 * 4;
  }
  for (const auto& [tag, bytes] : tables) {
    font.insert(font.end(), bytes->begin(), bytes->end());
    if (bytes != &hmtx) font.resize((font.size() + 3) / 4 * 4, 0);
  }
  return font;
}

TEST(Font, GlyphIndicesPastTheGlyphCountAreRefusedBeforeTheyAreRead) {
  const test_support::ScratchDir dir{"font-indices"};
  const auto write = [&](const char* name, const std::vector<char>& bytes) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  };
  const auto sound = Font::Load(write("tiny.ttf", TinyFont(2)));
  ASSERT_TRUE(sound) << sound.error();
  EXPECT_GT(sound.value()->MeasureText("AZ", 30).x, sound.value()->MeasureText("A", 30).x);

  struct Case {
    const char* name;
    uint32_t firstLetterGlyph;
    const char* fault;
  } cases[] = {
      {"letters_just_past_the_glyphs.ttf", 28, "points U+0041 at glyph 28, past the font's 28"},
      {"letters_far_past_the_glyphs.ttf", 60000,
       "points U+0041 at glyph 60000, past the font's 28"},
  };
  for (const Case& c : cases) {
    const std::string error = Refusal(write(c.name, TinyFont(c.firstLetterGlyph)));
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::vector<char> chars = ReadAll(path);
  return {chars.begin(), chars.end()};
}

TEST(FontAtlas, TheBuiltInAtlasIsTheOneBakedAtLoadByteForByte) {
  const std::vector<uint8_t> font = ReadBytes(FontPath());
  const font_atlas::BakeSettings settings;
  font_atlas::Atlas baked;
  ASSERT_EQ(font_atlas::Bake(font, settings, baked), "");
  const std::vector<uint8_t> stored = font_atlas::Encode(baked, font, settings);
  const std::span<const uint8_t> builtIn = font_atlas::BuiltIn();
  ASSERT_FALSE(builtIn.empty()) << "the build baked no atlas";
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), builtIn.begin(), builtIn.end()))
      << "stored " << stored.size() << " bytes, built in " << builtIn.size();

  const auto loaded = Font::Load(FontPath());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded.value()->bakeNote(), "") << "the interface font took the built-in atlas";
  EXPECT_EQ(loaded.value()->atlasPixels(), baked.pixels);
  EXPECT_EQ(loaded.value()->atlasHeight(), baked.height);
}

TEST(FontAtlas, ADamagedOrMismatchedStoredAtlasIsRefusedAndTheFontBakedAtLoad) {
  const std::vector<uint8_t> font = ReadBytes(FontPath());
  const font_atlas::BakeSettings settings;
  font_atlas::Atlas baked;
  ASSERT_EQ(font_atlas::Bake(font, settings, baked), "");
  const std::vector<uint8_t> good = font_atlas::Encode(baked, font, settings);
  const auto changed = [&](size_t at) {
    std::vector<uint8_t> bytes = good;
    bytes[at] ^= 0x40;
    return bytes;
  };
  std::vector<uint8_t> otherFont = font;
  otherFont.push_back(0);  // the same glyphs, another file
  font_atlas::Atlas smaller;
  ASSERT_EQ(font_atlas::Bake(font, {40, 6}, smaller), "");
  struct Case {
    const char* name;
    std::vector<uint8_t> stored;
    const char* why;
  } cases[] = {
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 100), "size does not match"},
      {"a pixel changed", changed(good.size() - 1000), "hash does not match"},
      {"a glyph's place changed", changed(200), "hash does not match"},
      {"the stored hash changed", changed(good.size() - 1), "hash does not match"},
      {"not an atlas", changed(0), "not a stored atlas"},
      {"another format", changed(8), "another format"},
      {"another font file", font_atlas::Encode(baked, otherFont, settings), "another font file"},
      {"another size", font_atlas::Encode(smaller, font, {40, 6}), "other settings"},
      {"nothing", std::vector<uint8_t>(16, 0), "not a stored atlas"},
  };
  for (const Case& c : cases) {
    font_atlas::Atlas atlas;
    EXPECT_NE(font_atlas::Decode(c.stored, font, settings, atlas).find(c.why), std::string::npos)
        << c.name << ": " << font_atlas::Decode(c.stored, font, settings, atlas);
    std::string note;
    ASSERT_EQ(font_atlas::Prepare(font, settings, c.stored, atlas, note), "") << c.name;
    EXPECT_NE(note.find(c.why), std::string::npos) << c.name << ": " << note;
    EXPECT_TRUE(atlas == baked) << c.name << ": the font is baked at load instead";
  }
  font_atlas::Atlas atlas;
  std::string note;
  ASSERT_EQ(font_atlas::Prepare(font, settings, good, atlas, note), "");
  EXPECT_EQ(note, "");
  EXPECT_TRUE(atlas == baked);
}

TEST(FontAtlas, AFontThatIsNotTheBuiltInOnesFileIsBakedAtLoadAndSaysSo) {
  const test_support::ScratchDir dir{"font-atlas"};
  std::vector<char> bytes = ReadAll(FontPath());
  bytes.push_back(0);
  const std::string path = (dir / "edited.ttf").string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  const auto loaded = Font::Load(path);
  ASSERT_TRUE(loaded) << loaded.error();
  const Font& edited = *loaded.value();
  EXPECT_NE(edited.bakeNote().find(path), std::string::npos) << edited.bakeNote();
  EXPECT_NE(edited.bakeNote().find("another font file"), std::string::npos) << edited.bakeNote();
  EXPECT_EQ(edited.atlasPixels(), SharedFont().atlasPixels());
}

}  // namespace
}  // namespace engine
