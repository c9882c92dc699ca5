/*
 * Runs the whole program in-process through RunLashline and judges it by what a user would see:
 * the exit code, the two output streams and the files written. Each test works in its own scratch
 * folder, and most pass a settings file there to keep the stored level count under control. Game
 * behaviour is read from the trace, a file with one JSON object per line. Exit code 2 stands for a
 * start that is refused, 1 for output that fails to be written.
 */
#include "app/lashline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Shared by the tests below: Run fills out and err, while Trace and P resolve names inside the
// scratch folder.
struct RunTest : ::testing::Test {
  int Run(std::vector<std::string> args) {
    // Cleared on each call, so checks after a second Run see only that run's text.
    out.str("");
    err.str("");
    return RunLashline(args, out, err);
  }
  // Line order is kept, which the order checks rely on. A line that is not valid JSON throws and
  // fails the test; a file that cannot be opened gives an empty list.
  std::vector<nlohmann::json> Trace(const std::string& name = "t.jsonl") const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(dir / name);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }
  test_support::ScratchDir dir{"run"};
  std::ostringstream out, err;
};

// Keeps only the dispatch lines, so a position in the result is not an index into the trace:
// "setting" lines are dropped.
std::vector<std::string> Keys(const std::vector<nlohmann::json>& trace) {
  std::vector<std::string> keys;
  for (const auto& line : trace) {
    if (line["type"] == "dispatch") keys.push_back(line["key"]);
  }
  return keys;
}

/// Index of the line that loads template `path`; trace.size() when none does.
size_t IndexOfLoad(const std::vector<nlohmann::json>& trace, const std::string& path) {
  for (size_t i = 0; i < trace.size(); ++i) {
    const auto& line = trace[i];
    // The is_object test must come before value(), which throws on a payload that is not an
    // object.
    if (line["type"] == "dispatch" && line["key"] == "EGlobal.PrefabLoad" &&
        line["payload"].is_object() && line["payload"].value("path", "") == path)
      return i;
  }
  return trace.size();
}

TEST_F(RunTest, AHeadlessRunBuildsTheFirstStageAndStoresTheCount) {
  ASSERT_EQ(
      Run({"--headless", "--frames", "5", "--trace", P("t.jsonl"), "--settings", P("s.json")}), 0)
      << err.str();
  const auto trace = Trace();
  const std::vector<std::string> keys = Keys(trace);
  // Stops the test here if the trace is too short, before the fixed positions below are read.
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[0], "ContextEvent.Start");
  EXPECT_EQ(keys[1], "EGlobal.AppStart");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "EGlobal.StageLoad"), 1);
  // The stage: the world, then the stored count is read (and written), then the level.
  const size_t world = IndexOfLoad(trace, "Prefabs/World/World");
  const size_t level = IndexOfLoad(trace, "Prefabs/Levels/Level_1F");
  // These two assertions also guard the trace[level - 1] below: the first makes level at least 1,
  // the second shows that the load was found at all.
  ASSERT_LT(world, level);
  ASSERT_LT(level, trace.size());
  // The entry directly before the level's load is the write of the initial count 0, at frame 0 and
  // time 0.
  EXPECT_EQ(trace[level - 1],
            (nlohmann::json{
                {"frame", 0}, {"time", 0.0}, {"type", "setting"}, {"key", "level"}, {"value", 0}}));
  EXPECT_EQ(nlohmann::json::parse(std::ifstream(dir / "s.json")), (nlohmann::json{{"level", 0}}));

  // A second run reads the stored count and writes nothing.
  ASSERT_EQ(
      Run({"--headless", "--frames", "1", "--trace", P("t2.jsonl"), "--settings", P("s.json")}), 0);
  for (const auto& line : Trace("t2.jsonl")) EXPECT_NE(line["type"], "setting");
}

// Nothing of one game outlives it: a second game in the same process plays
// exactly as the first did.
TEST_F(RunTest, TwoBotRunsInOneProcessBothWin) {
  // Each run gets its own new settings file; with a shared one the second would start from the
  // count stored by the first win.
  for (const char* settings : {"a.json", "b.json"}) {
    ASSERT_EQ(Run({"--headless", "--bot", "--levels", "1", "--settings", P(settings)}), 0)
        << settings << ": " << out.str() << err.str();
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with that text.
    EXPECT_EQ(out.str().rfind("level 1  Level_1F  won", 0), 0u) << settings << ": " << out.str();
  }
}

TEST_F(RunTest, TheLevelOptionMakesADebugStartWithThatLevel) {
  ASSERT_EQ(Run({"--headless", "--frames", "1", "--level", "Level_3F", "--trace", P("t.jsonl"),
                 "--settings", P("s.json")}),
            0);
  const auto trace = Trace();
  // The second dispatch is AppStartDebug where a normal start has AppStart.
  EXPECT_EQ(Keys(trace)[1], "EGlobal.AppStartDebug");
  // IndexOfLoad returns the trace size for a template that was not loaded, so "less than" means it
  // was.
  EXPECT_LT(IndexOfLoad(trace, "Prefabs/Levels/Level_3F"), trace.size());
}

TEST_F(RunTest, ABadStartIsExitTwoWithAMessage) {
  // The folder exists but holds no assets, so the case using it fails at reading the start scene,
  // not at finding the folder.
  fs::create_directories(dir / "empty");
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // The refusals come from different stages: parsing the options, combining them, checking the
  // level name, reading the assets and opening the trace.
  const std::vector<Case> cases = {
      {{"--headless", "--frames", "x"}, "--frames"},
      {{"--screenshot", P("x.png"), "--settings", P("s.json")}, "add --headless"},
      {{"--headless", "--size", "0x10"}, "--size needs"},
      {{"--headless", "--level", "Level_9F", "--settings", P("s.json")},
       "'Level_9F' is not a level"},
      // The cycle's markers are members of the level list but no level.
      {{"--headless", "--level", "None", "--settings", P("s.json")},
       "'None' is not a level (one of Level_1, Level_1F, Level_2F, Level_3F, Level_4F, Level_5F)"},
      {{"--headless", "--level", "End", "--settings", P("s.json")}, "'End' is not a level"},
      {{"--headless", "--assets", P("empty"), "--settings", P("s.json")},
       "cannot read the start scene"},
      {{"--headless", "--trace", P("no/such/folder/t.jsonl"), "--settings", P("s.json")},
       "cannot write the trace"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << c.mentions;
    EXPECT_NE(err.str().find(c.mentions), std::string::npos) << err.str();
  }
  // Asking for help is a success, and its text goes to out, not err.
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("--frame-time"), std::string::npos);
}

// Names the same file, or a folder leading to it, as both input and output. The run must be
// refused and the input left byte for byte as it was.
TEST_F(RunTest, AnOutputThatIsAnInputIsRefusedBeforeTheGameStarts) {
  const std::string settings = P("s.json"), touches = P("touches.json");
  const std::string settingsText = R"({"level": 3})";
  const std::string touchesText = R"({"events": [{"frame": 2, "swipe": "up"}]})";
  fs::create_directories(dir / "shots");
  // Frame 10 is a multiple of the interval 5 and lies below the 20 frames requested below, so the
  // name fits a picture of that sequence.
  const std::string inShots = P("shots/frame_000010.png");
  struct Case {
    std::vector<std::string> extra;
    const char* mentions;
  };
  // The second case spells the settings path with an extra "." component, so comparing the raw
  // strings would miss that it is the same file.
  const std::vector<Case> cases = {
      {{"--trace", settings}, "--trace"},
      {{"--trace", (dir / "." / "s.json").string()}, "is the settings file"},
      {{"--screenshot", touches}, "is the --touches file"},
      {{"--record", touches}, "--record"},
      {{"--screenshot-every", "5", settings}, "holds the settings file"},
  };
  for (const Case& c : cases) {
    // Both inputs are written anew for each case, so damage done in one case cannot carry over
    // into the next.
    std::ofstream(settings) << settingsText;
    std::ofstream(touches) << touchesText;
    std::vector<std::string> args = {"--headless", "--frames",  "20",   "--settings",
                                     settings,     "--touches", touches};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Run(args), 2) << c.mentions;
    EXPECT_NE(err.str().find(c.mentions), std::string::npos) << err.str();
    // The exit code alone would not show that a file was emptied before the refusal, so both are
    // read back and compared.
    std::ifstream s(settings), t(touches);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(s), {}), settingsText) << c.mentions;
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(t), {}), touchesText) << c.mentions;
  }
  // A picture sequence in the folder that holds a script named like one of its pictures.
  std::ofstream(inShots) << touchesText;
  EXPECT_EQ(Run({"--headless", "--frames", "20", "--settings", settings, "--touches", inShots,
                 "--screenshot-every", "5", P("shots")}),
            2);
  EXPECT_NE(err.str().find("holds the --touches file"), std::string::npos) << err.str();
}

TEST_F(RunTest, ATraceThatCannotBeWrittenIsExitOne) {
  // /dev/full is a Linux device that opens for writing but fails writes with "no space left". The
  // error therefore appears only while output is written, unlike the missing folder above, which
  // stops the start with exit code 2.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(Run({"--headless", "--frames", "5", "--settings", P("s.json"), "--trace", "/dev/full"}),
            1);
  EXPECT_NE(err.str().find("could not be written"), std::string::npos) << err.str();
  // The same failure for the recorded touches, with the bot playing.
  EXPECT_EQ(Run({"--headless", "--frames", "5", "--settings", P("s.json"), "--bot", "--record",
                 "/dev/full"}),
            1);
  EXPECT_NE(err.str().find("touches could not be written"), std::string::npos) << err.str();
}

TEST_F(RunTest, WithoutADisplayTheWindowSaysHowToPlayHeadless) {
  // Removes an environment variable for the length of the test. The destructor puts it back even
  // when the test leaves early, so later tests in the process see the original environment.
  struct Unset {
    const char* name;
    std::string saved;
    // Tells a variable that was unset from one set to an empty string; only the latter is
    // restored.
    bool had;
    explicit Unset(const char* n) : name(n), had(std::getenv(n) != nullptr) {
      // Copied before unsetenv, which may invalidate the pointer that getenv returned.
      if (had) saved = std::getenv(n);
      unsetenv(n);
    }
    ~Unset() {
      if (had) setenv(name, saved.c_str(), 1);
    }
  } x("DISPLAY"), wayland("WAYLAND_DISPLAY");
  // Both display variables are gone by now and --headless is not given, so the window cannot open,
  // and the message has to point to the headless mode.
  EXPECT_EQ(Run({"--settings", P("s.json")}), 2);
  EXPECT_NE(err.str().find("no display"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("lashline --headless"), std::string::npos) << err.str();
}

}  // namespace
