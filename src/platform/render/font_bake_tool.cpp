// lashline_font_bake FONT OUT.cpp: bakes the font's atlas at the default
// settings, as the game would at its start (font_atlas::Bake), and writes
// a C++ source defining font_atlas::BuiltIn() with the stored form, so the
// game takes the atlas instead of baking it. Run by the build; the output
// is written beside and renamed over, so a failed run leaves no half file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/font_atlas.h"

namespace {

// The bytes as one string literal: printable characters as they are, the
// rest as three-digit octal escapes (which cannot swallow a digit after them).
void WriteLiteral(std::ostream& out, const std::vector<uint8_t>& bytes) {
  constexpr size_t kPerLine = 96;
  size_t column = 0;
  out << "    \"";
  for (uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
      out << static_cast<char>(b);
      column += 1;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(b));
      out << escape;
      column += 4;
    }
    if (column >= kPerLine) {
      out << "\"\n    \"";
      column = 0;
    }
  }
  out << "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lashline_font_bake FONT.ttf OUT.cpp\n";
    return 2;
  }
  const std::string fontPath = argv[1];
  const std::filesystem::path outPath = argv[2];
  std::ifstream in(fontPath, std::ios::binary);
  if (!in) {
    std::cerr << "lashline_font_bake: cannot open " << fontPath << "\n";
    return 1;
  }
  const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const engine::font_atlas::BakeSettings settings;
  engine::font_atlas::Atlas atlas;
  if (std::string why = engine::font_atlas::Bake(font, settings, atlas); !why.empty()) {
    std::cerr << "lashline_font_bake: font " << fontPath << ": " << why << "\n";
    return 1;
  }
  const std::vector<uint8_t> stored = engine::font_atlas::Encode(atlas, font, settings);

  std::filesystem::path part = outPath;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "// Made by lashline_font_bake from "
        << std::filesystem::path(fontPath).filename().string() << " (" << font.size()
        << " bytes); not to be edited.\n"
        << "#include \"platform/render/font_atlas.h\"\n\n"
        << "namespace engine::font_atlas {\n\n"
        << "std::span<const uint8_t> BuiltIn() {\n"
        << "  static constexpr char kStored[] =\n";
    WriteLiteral(out, stored);
    out << ";\n"
        << "  return {reinterpret_cast<const uint8_t*>(kStored), sizeof kStored - 1};\n"
        << "}\n\n"
        << "}  // namespace engine::font_atlas\n";
    if (!out.flush()) {
      std::cerr << "lashline_font_bake: cannot write " << part.string() << "\n";
      return 1;
    }
  }
  std::error_code failed;
  std::filesystem::rename(part, outPath, failed);
  if (failed) {
    std::cerr << "lashline_font_bake: cannot write " << outPath.string() << ": " << failed.message()
              << "\n";
    return 1;
  }
  std::clog << "lashline_font_bake: " << atlas.width << " x " << atlas.height << " atlas, "
            << stored.size() << " bytes stored\n";
  return 0;
}
