// The view check at every stage start with no input, and against a shot it
// must fail. (The bot's runs through every level are checked in processes
// of their own, tests/app/tests.cmake.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/lashline.h"
#include "support/repo_assets.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTemplates = {"Level_1F", "Level_2F", "Level_3F",
                                             "Level_4F", "Level_5F", "Level_1"};

// Runs the executable's entry point inside the test process. out and err hold the last run alone,
// so Lines has to be called before the next Run.
struct ViewCheckRun : ::testing::Test {
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    // The runs of a test share one directory; without this a later run could start from settings
    // an earlier one had saved.
    fs::remove(dir / "s.json");
    args.insert(args.end(), {"--settings", (dir / "s.json").string()});
    return RunLashline(args, out, err);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The temporary stream is closed at the end of the statement, so the text is written out before
  // a run reads it.
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  /// Lines of the check's report that name `moment`.
  std::vector<std::string> Lines(const std::string& moment) const {
    std::vector<std::string> found;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      // The two spaces on either side make the moment match as a whole column, so a longer word
      // ending in it is not taken for it.
      if (line.find("  " + moment + "  hidden ") != std::string::npos) found.push_back(line);
    }
    return found;
  }
  test_support::ScratchDir dir{"view-check"};
  std::ostringstream out, err;
};

TEST_F(ViewCheckRun, EveryStageStartWithNoInputKeepsTheRunnerInView) {
  for (const std::string& level : kTemplates) {
    EXPECT_EQ(Run({"--headless", "--frames", "150", "--level", level, "--check-view"}), 0)
        << level << "\n"
        << out.str();
    ASSERT_EQ(Lines("start").size(), 1u) << out.str();
    EXPECT_NE(Lines("start")[0].find("hidden 0 frames"), std::string::npos) << out.str();
  }
}

TEST_F(ViewCheckRun, AShotBehindAWallFailsTheCheckAndNamesTheWall) {
  // The game's assets with a wall between the start shot and the figure, and
  // without the camera's fade, which would otherwise clear the wall away.
  const fs::path assets = dir / "assets";
  fs::copy(test_support::RepoAssets(), assets, fs::copy_options::recursive);
  const fs::path camera = assets / "Prefabs/Camera/MainCamera.json";
  std::string cameraText = Read(camera);
  const size_t fade = cameraText.find("{ \"type\": \"OccluderFade\"");
  ASSERT_NE(fade, std::string::npos);
  // Erases from the entry's opening brace through the first closing brace and one character more:
  // with the braces at 100 and 140 that is 140 + 2 - 100 = 42 characters. It works while the entry
  // has no braces inside it and a comma follows directly.
  cameraText.erase(fade, cameraText.find('}', fade) + 2 - fade);
  Write(camera, cameraText);
  const fs::path level = assets / "Prefabs/Levels/Level_1F.json";
  std::string levelText = Read(level);
  const std::string children = "\"children\": [";
  const size_t at = levelText.find(children);
  ASSERT_NE(at, std::string::npos);
  // The wall becomes the first child of the first children list in the file. Its text ends in a
  // comma, so the list must already hold a child for the JSON to stay valid.
  levelText.insert(at + children.size(),
                   R"({"template": "Prefabs/Course/Wall", "name": "InTheWay",
                       "transform": {"position": [0, 0, -5]}},)");
  Write(level, levelText);

  EXPECT_EQ(Run({"--headless", "--frames", "120", "--level", "Level_1F", "--check-view", "--assets",
                 assets.string()}),
            1)
      << out.str() << err.str();
  ASSERT_EQ(Lines("start").size(), 1u) << out.str();
  EXPECT_NE(Lines("start")[0].find("(behind InTheWay (Level_1F))  FAILED"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("view check: FAILED"), std::string::npos);
}

TEST_F(ViewCheckRun, TheCheckMeasuresAHeadlessRun) {
  // Without --headless the run is refused with 2, distinct from the 1 of a failed check above, and
  // the reason goes to err.
  EXPECT_EQ(Run({"--check-view"}), 2);
  EXPECT_NE(err.str().find("--check-view measures a headless run"), std::string::npos) << err.str();
}

}  // namespace
