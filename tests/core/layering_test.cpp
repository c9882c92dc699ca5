// The game's folders point one way: each may include only the folders its row
// names, read from the #include lines of every source under src/, and no
// chain of rows leads back to where it started. core/ holds
// the shared service interfaces and enums, so every folder may use it and it
// uses none of them; core/main_context_root.cpp, which wires the whole game,
// is the one file that knows every folder. The engine (platform/) knows no
// game folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSources = fs::path(LASHLINE_TEST_ASSETS).parent_path() / "src";

// folder -> the folders (besides itself) it may include. The rows form one
// order, lowest first: the character knows only core/; the controls know the
// character; the level, which assembles the stage, knows both; the services,
// the HUD and the cameras sit on top.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {}},
    {"core", {"platform"}},
    {"character", {"platform", "core"}},
    {"input", {"platform", "core", "character"}},
    {"level", {"platform", "core", "character", "input"}},
    {"services", {"platform", "core", "character", "level"}},
    {"ui", {"platform", "core", "input", "services"}},
    {"cameras", {"platform", "core", "character", "input"}},
    {"app", {"platform", "core", "level", "character", "input", "cameras", "ui", "services"}},
    // The analytics collector, a program of its own beside the game.
    {"collect", {"platform"}},
};

// Files that may include every folder.
const std::set<std::string> kWiring = {"core/main_context_root.cpp"};

struct Include {
  std::string file;  // relative to src/
  int line = 0;
  std::string folder;
};

// The folder a quoted include names ("level" for `#include "level/x.h"`), or
// empty for any other line. A plain reader: std::regex would cost this one
// small file as much to compile as a large test.
std::string IncludedFolder(std::string_view line) {
  auto skipSpace = [&] {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
      line.remove_prefix(1);
  };
  auto take = [&](std::string_view word) {
    if (!line.starts_with(word)) return false;
    line.remove_prefix(word.size());
    return true;
  };
  skipSpace();
  if (!take("#")) return {};
  skipSpace();
  if (!take("include")) return {};
  skipSpace();
  if (!take("\"")) return {};
  size_t n = 0;
  while (n < line.size() && ((line[n] >= 'a' && line[n] <= 'z') || line[n] == '_')) ++n;
  if (n == 0 || n == line.size() || line[n] != '/') return {};
  return std::string(line.substr(0, n));
}

std::vector<Include> IncludesBetweenFolders() {
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(kSources)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::string folder = IncludedFolder(text);
      if (!folder.empty()) {
        out.push_back({fs::relative(entry.path(), kSources).generic_string(), number, folder});
      }
    }
  }
  return out;
}

// A chain of rows that comes back to its first folder ("a -> b -> a"), or
// empty when the rows form one order.
std::string CycleIn(const std::map<std::string, std::set<std::string>>& rows) {
  enum class Mark { Open, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::string found;
  std::function<void(const std::string&)> visit = [&](const std::string& folder) {
    marks[folder] = Mark::Open;
    path.push_back(folder);
    auto row = rows.find(folder);
    if (row != rows.end()) {
      for (const std::string& next : row->second) {
        if (!found.empty()) break;
        auto mark = marks.find(next);
        if (mark == marks.end()) {
          visit(next);
        } else if (mark->second == Mark::Open) {
          auto from = std::find(path.begin(), path.end(), next);
          for (auto it = from; it != path.end(); ++it) found += *it + " -> ";
          found += next;
        }
      }
    }
    path.pop_back();
    marks[folder] = Mark::Done;
  };
  for (const auto& [folder, _] : rows) {
    if (found.empty() && !marks.contains(folder)) visit(folder);
  }
  return found;
}

TEST(Layering, IncludeLinesAreReadByTheirFolder) {
  const struct {
    const char* line;
    const char* folder;
  } cases[] = {
      {"#include \"level/level_view.h\"", "level"},
      {"  #  include  \"core/e_global.h\"", "core"},
      {"#include \"platform/scene/scene.h\"  // the scene", "platform"},
      {"#include <vector>", ""},
      {"#include \"local.h\"", ""},
      {"// #include \"level/level_view.h\"", ""},
      {"#pragma once", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(IncludedFolder(c.line), c.folder) << c.line;
}

TEST(Layering, TheRowsFormOneOrder) {
  EXPECT_EQ(CycleIn(kMayInclude), "");
  // The check itself finds a cycle, short or long.
  EXPECT_EQ(CycleIn({{"a", {"b"}}, {"b", {"a"}}}), "a -> b -> a");
  EXPECT_EQ(CycleIn({{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}), "a -> b -> c -> a");
  EXPECT_EQ(CycleIn({{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}), "");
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

// The application asks its host what it needs to know (Host in host.h) and
// takes what differs between the desktop and the browser from
// player_platform.h, one source file per platform picked by the build: no
// line of src/app asks which platform was built for or which host runs.
TEST(Layering, TheApplicationNeverAsksWhichPlatformOrHostRuns) {
  const fs::path app = kSources / "app";
  ASSERT_TRUE(fs::is_directory(app)) << app;
  const std::string_view questions[] = {"__EMSCRIPTEN__", "Host*>", "Host&>", "host.name()",
                                        "host->name()"};
  std::vector<std::string> asked;
  for (const auto& entry : fs::directory_iterator(app)) {
    std::ifstream in(entry.path());
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      for (std::string_view question : questions) {
        if (text.find(question) != std::string::npos) {
          asked.push_back(entry.path().filename().string() + ":" + std::to_string(number) + ": " +
                          text);
        }
      }
    }
  }
  EXPECT_TRUE(asked.empty()) << [&] {
    std::string all;
    for (const std::string& line : asked) all += line + "\n";
    return all;
  }();
}

}  // namespace
