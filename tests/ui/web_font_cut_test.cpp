// The browser page ships the interface font cut down to a list of
// characters (cmake/web_font_unicodes.txt), and a character the cut lacks
// draws as "?" there while the desktop, reading the whole font, draws it
// right. This cuts the font the way the page's build does and draws every
// character of the game's texts with it: those of the templates (every
// "text" and "label"), the pop-up titles and the digits of the level
// numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/json_text.h"
#include "platform/render/render.h"
#include "support/scratch_dir.h"
#include "ui/ui_lose_pop_up_view.h"
#include "ui/ui_win_pop_up_view.h"

namespace {

namespace fs = std::filesystem;

/// The source tree the page is built from.
fs::path SourceTree() {
  return fs::path(LASHLINE_TEST_ASSETS).parent_path();
}

void CollectTexts(const nlohmann::json& value, std::vector<std::string>& texts) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if ((key == "text" || key == "label") && member.is_string()) texts.push_back(member);
      CollectTexts(member, texts);
    }
  } else if (value.is_array()) {
    for (const auto& member : value) CollectTexts(member, texts);
  }
}

/// Every text the game draws, by where it comes from.
std::vector<std::pair<std::string, std::string>> GameTexts() {
  std::vector<std::pair<std::string, std::string>> texts = {
      {"the win pop-up's title", std::string(UIWinPopUpView::kTopTextFormat)},
      {"the lose pop-up's title", std::string(UILosePopUpView::kTopTextFormat)},
      {"a level number", "0123456789"},
  };
  for (const auto& entry : fs::recursive_directory_iterator(SourceTree() / "assets")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = engine::ParseJsonText(text, {.comments = true});
    if (const auto* error = std::get_if<engine::JsonTextError>(&parsed)) {
      ADD_FAILURE() << entry.path() << ": " << error->Describe();
      continue;
    }
    std::vector<std::string> found;
    CollectTexts(std::get<nlohmann::json>(parsed), found);
    for (std::string& t : found) texts.emplace_back(entry.path().filename().string(), std::move(t));
  }
  return texts;
}

/// The code points of UTF-8 text (the templates' texts are valid UTF-8).
std::vector<uint32_t> CodePoints(const std::string& text) {
  std::vector<uint32_t> points;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? byte : byte & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(cp);
    i += 1 + extra;
  }
  return points;
}

std::string Utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

/// Whether `font` draws `cp` with a glyph of its own, not as the "?" that
/// stands in for a missing one.
bool DrawsItself(const engine::Font& font, uint32_t cp) {
  std::vector<engine::Font::Quad> glyph, question;
  font.Layout(Utf8(cp), engine::Vec2(0), 48, engine::TextAlign::Left, glyph);
  font.Layout("?", engine::Vec2(0), 48, engine::TextAlign::Left, question);
  if (glyph.size() != 1 || question.size() != 1) return false;
  return cp == '?' || glyph[0].uvMin != question[0].uvMin;
}

TEST(WebFontCut, EveryCharacterTheGameDrawsIsInThePagesFont) {
  test_support::ScratchDir dir("web-font");
  const fs::path fullFont = SourceTree() / "assets" / "Fonts" / "DejaVuSans-Bold.ttf";
  const std::string cut = "cmake -DSOURCE=\"" + (SourceTree() / "assets").string() +
                          "\" -DDESTINATION=\"" + (dir.path() / "page-assets").string() +
                          "\" -DFONT=\"" + fullFont.string() + "\" -P \"" +
                          (SourceTree() / "cmake" / "stage_web_assets.cmake").string() + "\"";
  ASSERT_EQ(std::system(cut.c_str()), 0)
      << cut << "\n(the cut needs pyftsubset: the Debian package fonttools)";
  auto pageFont =
      engine::Font::Load((dir.path() / "page-assets" / "Fonts" / "DejaVuSans-Bold.ttf").string());
  ASSERT_TRUE(pageFont) << pageFont.error();
  auto desktopFont = engine::Font::Load(fullFont.string());
  ASSERT_TRUE(desktopFont) << desktopFont.error();
  const std::unique_ptr<engine::Font> page = std::move(pageFont).value();
  const std::unique_ptr<engine::Font> desktop = std::move(desktopFont).value();

  const auto texts = GameTexts();
  ASSERT_GT(texts.size(), 10u) << "the templates' texts were not found";
  std::set<uint32_t> checked;
  for (const auto& [where, text] : texts) {
    for (uint32_t cp : CodePoints(text)) {
      if (cp <= ' ' || !checked.insert(cp).second) continue;  // line breaks and spaces draw nothing
      EXPECT_TRUE(DrawsItself(*desktop, cp))
          << "U+" << std::hex << cp << " of " << where << " is not in the font at all";
      EXPECT_TRUE(DrawsItself(*page, cp))
          << "U+" << std::hex << std::uppercase << cp << " (\"" << Utf8(cp) << "\" in " << where
          << ": \"" << text << "\") is missing from the page's font: add it to "
          << "cmake/web_font_unicodes.txt";
    }
  }
  EXPECT_TRUE(checked.count(0xD7)) << "the speaker's cross was not among the texts read";
}

}  // namespace
