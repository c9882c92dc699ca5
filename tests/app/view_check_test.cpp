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

// Level names as --level takes them, for the run with no input. Level_1 is a template of its own
// beside Level_1F; the tests with altered assets edit Level_1F alone.
const std::vector<std::string> kTemplates = {"Level_1F", "Level_2F", "Level_3F",
                                             "Level_4F", "Level_5F", "Level_1"};

// Runs the program in-process and keeps what it prints. A test calls Run or RunAt, compares the
// exit code (0 passed, 1 the check failed, 2 a refused command line), then picks report lines out
// of `out`.
struct ViewCheckRun : ::testing::Test {
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    // One test may run several times in the same scratch directory, so the settings file goes
    // first; otherwise a run could start from what the one before it stored. Removing a file that
    // does not exist is no error.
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
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // anyone reads it back.
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  /// Lines of the check's report that name `moment`.
  std::vector<std::string> Lines(const std::string& moment) const {
    std::vector<std::string> found;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      // The two spaces on each side make the moment match as a whole column, so "start" does not
      // match inside a longer word.
      if (line.find("  " + moment + "  hidden ") != std::string::npos) found.push_back(line);
    }
    return found;
  }
  enum class Fade { Kept, Removed, Slow };
  /// The game's assets with `child` first among Level_1F's children and
  /// the camera's fade kept, removed or made slow (a second to fade out).
  fs::path AssetsWith(const std::string& child, Fade fade) {
    fs::path assets = dir / "assets";
    // A test may build its assets twice, and without overwrite_existing the copy would fail on
    // files that are already there.
    fs::remove_all(assets);
    fs::copy(test_support::RepoAssets(), assets, fs::copy_options::recursive);
    const fs::path camera = assets / "Prefabs/Camera/MainCamera.json";
    std::string cameraText = Read(camera);
    const size_t at = cameraText.find("{ \"type\": \"OccluderFade\"");
    EXPECT_NE(at, std::string::npos);
    // The + 2 takes in the closing brace and the comma after it, so a removal leaves a valid list.
    // This holds while the component has no nested braces and is not the last in its list.
    const size_t end = cameraText.find('}', at) + 2;
    if (fade == Fade::Removed) cameraText.erase(at, end - at);
    // The replacement brings its own trailing comma, because the range it replaces includes one.
    if (fade == Fade::Slow)
      cameraText.replace(at, end - at, R"({ "type": "OccluderFade", "fadeOutTime": 1 },)");
    Write(camera, cameraText);
    const fs::path level = assets / "Prefabs/Levels/Level_1F.json";
    std::string levelText = Read(level);
    const std::string children = "\"children\": [";
    const size_t list = levelText.find(children);
    EXPECT_NE(list, std::string::npos);
    // The child lands ahead of the existing ones, right after the bracket of the first "children"
    // list in the file, so its text must end with a comma.
    levelText.insert(list + children.size(), child);
    Write(level, levelText);
    return assets;
  }
  int RunAt(const fs::path& assets) {
    return Run({"--headless", "--frames", "120", "--level", "Level_1F", "--check-view", "--assets",
                assets.string()});
  }
  test_support::ScratchDir dir{"view-check"};
  std::ostringstream out, err;
};

TEST_F(ViewCheckRun, EveryStageStartWithNoInputKeepsTheRunnerInView) {
  for (const std::string& level : kTemplates) {
    EXPECT_EQ(Run({"--headless", "--frames", "150", "--level", level, "--check-view"}), 0)
        << level << "\n"
        << out.str();
    // Exactly one line is asserted before the tests index [0]; with none, the index would be out
    // of bounds.
    ASSERT_EQ(Lines("start").size(), 1u) << out.str();
    EXPECT_NE(Lines("start")[0].find("hidden 0 frames"), std::string::npos) << out.str();
  }
}

TEST_F(ViewCheckRun, AShotBehindAWallFailsTheCheckAndNamesTheWall) {
  // Without the camera's fade, which would otherwise clear the wall away.
  const fs::path assets = AssetsWith(
      R"({"template": "Prefabs/Course/Wall", "name": "InTheWay",
          "transform": {"position": [0, 0, -5]}},)",
      Fade::Removed);
  EXPECT_EQ(RunAt(assets), 1) << out.str() << err.str();
  ASSERT_EQ(Lines("start").size(), 1u) << out.str();
  EXPECT_NE(Lines("start")[0].find("(behind InTheWay (Level_1F))  FAILED"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("view check: FAILED"), std::string::npos);
}

TEST_F(ViewCheckRun, ASeeThroughPaneWithNoColliderHidesFromAThirdOpacityOn) {
  // One face between the start shot and the figure, drawn and nothing else.
  struct Case {
    float alpha;
    bool hides;
  };
  // The two opacities lie on either side of a third: 0.5 must fail the check with exit code 1, 0.2
  // must pass with 0. The camera's fade stays in place for both.
  for (const Case c : {Case{0.5f, true}, Case{0.2f, false}}) {
    SCOPED_TRACE(c.alpha);
    const fs::path assets = AssetsWith(
        R"({"name": "Pane", "transform": {"position": [0, 3, -4], "rotation": [90, 0, 0],
            "scale": [12, 1, 12]}, "components": [{"type": "MeshRenderer", "mesh": "Plane",
            "baseColor": [0.9, 0.9, 1, )" +
            std::to_string(c.alpha) + "]}]},",
        Fade::Kept);
    EXPECT_EQ(RunAt(assets), c.hides ? 1 : 0) << out.str() << err.str();
    ASSERT_EQ(Lines("start").size(), 1u) << out.str();
    // Comparing the search with `hides` covers both cases: the failure must name the pane at 0.5
    // and must be absent at 0.2.
    EXPECT_EQ(Lines("start")[0].find("(behind Pane (Level_1F))  FAILED") != std::string::npos,
              c.hides)
        << out.str();
  }
}

// The fade takes a second, half of the run if its 120 frames are sixtieths, so the start shot is
// blocked before the wall has thinned out.
TEST_F(ViewCheckRun, AFadingOccluderHidesUntilItIsFadedEnough) {
  // A slow fade: the wall stays opaque enough for many frames while it goes.
  const fs::path assets = AssetsWith(
      R"({"template": "Prefabs/Course/Wall", "name": "InTheWay",
          "transform": {"position": [0, 0, -5]}},)",
      Fade::Slow);
  EXPECT_EQ(RunAt(assets), 1) << out.str() << err.str();
  ASSERT_EQ(Lines("start").size(), 1u) << out.str();
  EXPECT_NE(Lines("start")[0].find("(behind InTheWay (Level_1F))  FAILED"), std::string::npos)
      << out.str();
}

// The box's opacity of 0.1 is below what lets a pane hide the runner, so the failure has to come
// from the camera being inside it.
TEST_F(ViewCheckRun, ACameraInsideABoxIsHiddenAndCounted) {
  // A drawn box round the start shot, with no collider.
  const fs::path assets = AssetsWith(
      R"({"name": "Cage", "transform": {"position": [1.2, 5.2, -8.5], "scale": [5, 5, 5]},
          "components": [{"type": "MeshRenderer", "mesh": "Box", "baseColor": [1, 1, 1, 0.1]}]},)",
      Fade::Kept);
  EXPECT_EQ(RunAt(assets), 1) << out.str() << err.str();
  ASSERT_EQ(Lines("start").size(), 1u) << out.str();
  EXPECT_NE(Lines("start")[0].find("(camera inside Cage (Level_1F))  FAILED"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("camera inside a solid "), std::string::npos) << out.str();
  // This needs the check above it: a search for the zero count alone would also come up empty if
  // the line were never printed.
  EXPECT_EQ(out.str().find("camera inside a solid 0 frames"), std::string::npos) << out.str();
}

TEST_F(ViewCheckRun, TheCheckMeasuresAHeadlessRun) {
  // Without --headless the run is refused with 2, which keeps a wrong command line apart from a
  // failed check, and the reason goes to `err`.
  EXPECT_EQ(Run({"--check-view"}), 2);
  EXPECT_NE(err.str().find("--check-view measures a headless run"), std::string::npos) << err.str();
}

}  // namespace
