// The game's folders point one way: each may include only the folders its row
// names, read from the #include lines of every source under src/. core/ holds
// the shared service interfaces and enums, so every folder may use it and it
// uses none of them; core/main_context_root.cpp, which wires the whole game,
// is the one file that knows every folder. The engine (platform/) knows no
// game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSources = fs::path(LASHLINE_TEST_ASSETS).parent_path() / "src";

// folder -> the folders (besides itself) it may include.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {}},
    {"core", {"platform"}},
    {"services", {"platform", "core", "character", "level"}},
    {"ui", {"platform", "core", "input", "services"}},
    {"cameras", {"platform", "core", "character", "input"}},
    // Gameplay: the stage, the character and the controls still know each
    // other's views.
    {"level", {"platform", "core", "character", "input"}},
    {"character", {"platform", "core", "level", "input"}},
    {"input", {"platform", "core", "character", "level"}},
    {"app", {"platform", "core", "level", "character", "input", "cameras", "ui", "services"}},
};

// Files that may include every folder.
const std::set<std::string> kWiring = {"core/main_context_root.cpp"};

struct Include {
  std::string file;  // relative to src/
  int line = 0;
  std::string folder;
};

std::vector<Include> IncludesBetweenFolders() {
  const std::regex quoted(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(kSources)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch m;
      if (std::regex_search(text, m, quoted)) {
        out.push_back({fs::relative(entry.path(), kSources).generic_string(), number, m[1]});
      }
    }
  }
  return out;
}

TEST(Layering, EveryFolderIncludesOnlyTheFoldersItsRowNames) {
  ASSERT_TRUE(fs::is_directory(kSources)) << kSources;
  const std::vector<Include> includes = IncludesBetweenFolders();
  ASSERT_GT(includes.size(), 100u);  // the sources were read
  std::vector<std::string> wrong;
  for (const Include& include : includes) {
    const std::string folder = include.file.substr(0, include.file.find('/'));
    if (folder == include.folder || kWiring.contains(include.file)) continue;
    auto row = kMayInclude.find(folder);
    if (row == kMayInclude.end()) {
      wrong.push_back(include.file + ": the folder '" + folder + "' has no row");
    } else if (!row->second.contains(include.folder)) {
      wrong.push_back(include.file + ":" + std::to_string(include.line) + " includes " +
                      include.folder + "/");
    }
  }
  EXPECT_TRUE(wrong.empty()) << [&] {
    std::string all;
    for (const std::string& w : wrong) all += w + "\n";
    return all;
  }();
}

}  // namespace
