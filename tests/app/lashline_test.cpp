/*
 * Plays runs of the game through RunLashline and judges them from the outside, by exit code, by
 * the text on the two streams and by the files left in a scratch folder. Exit code 0 stands for a
 * finished run, 2 for a start that was refused and 1 for output that could not be written. A run
 * given --trace writes a file that Trace reads back, and the helpers below pick dispatch keys,
 * template loads and the last frame from it. Several tests feed the files of one run to the next,
 * so the order of runs within them matters.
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

// The test framework builds a new fixture for each test, so the streams and the scratch folder
// object are not shared between tests.
struct RunTest : ::testing::Test {
  // Clears what the previous run said, so a test with several runs checks the messages of the last
  // one.
  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunLashline(args, out, err);
  }
  // Expects one JSON value on each line; a broken line throws and fails the test. A file that does
  // not open gives an empty list, not an error.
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

// Keeps the order of the trace but drops other line types, so an index into the result is not an
// index into the trace.
std::vector<std::string> Keys(const std::vector<nlohmann::json>& trace) {
  std::vector<std::string> keys;
  for (const auto& line : trace) {
    if (line["type"] == "dispatch") keys.push_back(line["key"]);
  }
  return keys;
}

/// Sets (or with nullptr unsets) an environment variable for one test.
class ScopedEnv {
 public:
  // Keeps the name as a bare pointer, so it must outlive the object, as a literal does. The value
  // may be a temporary because setenv copies it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, since setenv may invalidate the pointer from
    // getenv.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // A variable that did not exist is removed again, not set to an empty string, which a program
    // can tell apart.
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps after another test had set it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Reads the bytes unchanged, so texts can be compared exactly. A file that cannot be opened reads
// as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes the highest frame number, wherever its line stands; an empty trace gives -1.
int64_t LastFrame(const std::vector<nlohmann::json>& trace) {
  int64_t last = -1;
  for (const auto& line : trace) last = std::max<int64_t>(last, line["frame"].get<int64_t>());
  return last;
}

/// Index of the line that loads template `path`; trace.size() when none does.
size_t IndexOfLoad(const std::vector<nlohmann::json>& trace, const std::string& path) {
  for (size_t i = 0; i < trace.size(); ++i) {
    const auto& line = trace[i];
    // The object check comes before value(), which throws on JSON that is not an object.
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
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[0], "ContextEvent.Start");
  EXPECT_EQ(keys[1], "EGlobal.AppStart");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "EGlobal.StageLoad"), 1);
  // The stage: the world, then the stored count is read (and written), then the level.
  const size_t world = IndexOfLoad(trace, "Prefabs/World/World");
  const size_t level = IndexOfLoad(trace, "Prefabs/Levels/Level_1F");
  // Together the two assertions prove that both loads are in the trace, since a missing one would
  // have the index trace.size(). They also make level at least 1, so level - 1 below is a valid
  // index.
  ASSERT_LT(world, level);
  ASSERT_LT(level, trace.size());
  // Stands directly before the level's load: the count has to be settled before a level can be
  // chosen from it.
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
  // Each run has its own settings file; with a shared one the second would go on from the count
  // the first had stored.
  for (const char* settings : {"a.json", "b.json"}) {
    ASSERT_EQ(Run({"--headless", "--bot", "--levels", "1", "--settings", P(settings)}), 0)
        << settings << ": " << out.str() << err.str();
    // rfind with position 0 is a test for the start of the text.
    EXPECT_EQ(out.str().rfind("level 1  Level_1F  won", 0), 0u) << settings << ": " << out.str();
  }
}

TEST_F(RunTest, TheLevelOptionMakesADebugStartWithThatLevel) {
  ASSERT_EQ(Run({"--headless", "--frames", "1", "--level", "Level_3F", "--trace", P("t.jsonl"),
                 "--settings", P("s.json")}),
            0);
  const auto trace = Trace();
  // The second dispatch is the start event, and here the debug one takes the place of
  // EGlobal.AppStart.
  EXPECT_EQ(Keys(trace)[1], "EGlobal.AppStartDebug");
  EXPECT_LT(IndexOfLoad(trace, "Prefabs/Levels/Level_3F"), trace.size());
}

TEST_F(RunTest, ABadStartIsExitTwoWithAMessage) {
  // The folder exists but holds nothing, so the case fails on the missing start scene and not on a
  // missing folder.
  fs::create_directories(dir / "empty");
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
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
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("--frame-time"), std::string::npos);
}

TEST_F(RunTest, AnOutputThatIsAnInputIsRefusedBeforeTheGameStarts) {
  const std::string settings = P("s.json"), touches = P("touches.json");
  const std::string settingsText = R"({"level": 3})";
  const std::string touchesText = R"({"events": [{"frame": 2, "swipe": "up"}]})";
  fs::create_directories(dir / "shots");
  // Named like the picture of frame 10, which a sequence taken every 5 frames over 20 frames would
  // write.
  const std::string inShots = P("shots/frame_000010.png");
  struct Case {
    std::vector<std::string> extra;
    const char* mentions;
  };
  // The path with "." in the middle names the same file in another spelling, so comparing the
  // texts of the paths would not catch it.
  const std::vector<Case> cases = {
      {{"--trace", settings}, "--trace"},
      {{"--trace", (dir / "." / "s.json").string()}, "is the settings file"},
      {{"--screenshot", touches}, "is the --touches file"},
      {{"--record", touches}, "--record"},
      {{"--screenshot-every", "5", settings}, "holds the settings file"},
  };
  for (const Case& c : cases) {
    // Both inputs are written anew for every case, so damage done in one cannot show up in the
    // next.
    std::ofstream(settings) << settingsText;
    std::ofstream(touches) << touchesText;
    std::vector<std::string> args = {"--headless", "--frames",  "20",   "--settings",
                                     settings,     "--touches", touches};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Run(args), 2) << c.mentions;
    EXPECT_NE(err.str().find(c.mentions), std::string::npos) << err.str();
    std::ifstream s(settings), t(touches);
    // Opening a file for output empties it, so unchanged bytes show that the refusal came before
    // the output was opened.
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
  // /dev/full can be opened but refuses what is written to it. The start therefore succeeds and
  // the failure comes later, which is why the code is 1 and not the 2 of a trace that cannot be
  // opened.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(Run({"--headless", "--frames", "5", "--settings", P("s.json"), "--trace", "/dev/full"}),
            1);
  EXPECT_NE(err.str().find("could not be written"), std::string::npos) << err.str();
  // The same for --record, which needs the bot here to have touches worth writing.
  EXPECT_EQ(Run({"--headless", "--frames", "5", "--settings", P("s.json"), "--bot", "--record",
                 "/dev/full"}),
            1);
  EXPECT_NE(err.str().find("touches could not be written"), std::string::npos) << err.str();
}

TEST_F(RunTest, WithoutADisplayTheWindowSaysHowToPlayHeadless) {
  // Takes a variable away for the length of the test. X11 and Wayland each have their own, and
  // either one left in place could still lead to a display.
  struct Unset {
    const char* name;
    std::string saved;
    bool had;
    explicit Unset(const char* n) : name(n), had(std::getenv(n) != nullptr) {
      // Saved before unsetenv, after which the old text can no longer be relied on.
      if (had) saved = std::getenv(n);
      unsetenv(n);
    }
    ~Unset() {
      if (had) setenv(name, saved.c_str(), 1);
    }
  } x("DISPLAY"), wayland("WAYLAND_DISPLAY");
  EXPECT_EQ(Run({"--settings", P("s.json")}), 2);
  EXPECT_NE(err.str().find("no display"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("lashline --headless"), std::string::npos) << err.str();
}

// A bot run, a benchmark or a replay must not move the player on.
TEST_F(RunTest, AHeadlessRunWithoutSettingsStartsFreshAndWritesNothing) {
  // Moves the default place for settings into the scratch folder, so the player's own file is
  // neither read nor written.
  ScopedEnv data("XDG_DATA_HOME", P("data").c_str());
  const fs::path stored = dir / "data" / "lashline" / "settings.json";
  ASSERT_EQ(Run({"--headless", "--bot", "--frames", "5"}), 0) << err.str();
  EXPECT_FALSE(fs::exists(dir / "data")) << "nothing is written without --settings";

  // The second half repeats the run with a stored game in place, to show that it is not touched
  // and not used either.
  fs::create_directories(stored.parent_path());
  std::ofstream(stored) << R"({"level": 5})";
  ASSERT_EQ(Run({"--headless", "--bot", "--frames", "5", "--trace", P("t.jsonl")}), 0) << err.str();
  EXPECT_EQ(ReadText(stored), R"({"level": 5})");
  // Without this flag the loop would also pass on a trace that has no level line at all.
  bool levelRead = false;
  for (const auto& line : Trace())
    if (line["type"] == "setting" && line["key"] == "level") {
      // The stored file says 5, so a 0 shows that the run did not start from it.
      EXPECT_EQ(line["value"], 0) << "the first stage of a new player";
      levelRead = true;
    }
  EXPECT_TRUE(levelRead);
}

TEST_F(RunTest, ASettingsFileThatCannotBeUsedIsExitTwoBeforeTheStart) {
  const std::string touchesText = R"({"events": [{"frame": 2, "swipe": "up"}]})";
  const std::string sceneText = R"({"name": "Main"})";
  struct Case {
    std::string settings;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {P("no/such/folder/s.json"), "there is no folder"},
      {P("touches.json"), "is the --touches file"},
      {(dir / "." / "touches.json").string(), "is the --touches file"},
      {P("assets/Scenes/Main.json"), "is inside the assets folder"},
      {P("assets/Scenes/new.json"), "is inside the assets folder"},
  };
  for (const Case& c : cases) {
    // Restores both files before each case, as the checks at the end of the loop compare them with
    // the original text.
    dir.Write("touches.json", touchesText);
    dir.Write("assets/Scenes/Main.json", sceneText);
    EXPECT_EQ(Run({"--headless", "--frames", "5", "--assets", P("assets"), "--touches",
                   P("touches.json"), "--settings", c.settings}),
              2)
        << c.settings;
    EXPECT_NE(err.str().find(c.mentions), std::string::npos) << err.str();
    const std::string said = err.str();
    // One line break means one line of message: the refusal is said once, with nothing following
    // from it.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(ReadText(dir / "touches.json"), touchesText);
    EXPECT_EQ(ReadText(dir / "assets" / "Scenes" / "Main.json"), sceneText);
  }
  EXPECT_FALSE(fs::exists(dir / "no")) << "no folder is made for an explicit --settings";
  EXPECT_FALSE(fs::exists(dir / "assets" / "Scenes" / "new.json"));
}

TEST_F(RunTest, AScriptWithoutFramesPlaysToItsLastEventAndASecondMore) {
  dir.Write("touches.json",
            R"({"events": [{"frame": 1, "swipe": "up"}, {"frame": 400, "swipe": "left"}]})");
  ASSERT_EQ(Run({"--headless", "--touches", P("touches.json"), "--settings", P("s.json"), "--trace",
                 P("t.jsonl")}),
            0)
      << err.str();
  const int64_t last = LastFrame(Trace());
  // At the default step of 1/60 s, 60 frames are one second, so the run should end near frame 460.
  // The upper bound leaves 20 frames of room.
  EXPECT_GE(last, 400 + 60) << "the last swipe and a second after it";
  EXPECT_LT(last, 400 + 60 + 20);
  // --frames still decides when it is given.
  ASSERT_EQ(Run({"--headless", "--touches", P("touches.json"), "--settings", P("s2.json"),
                 "--frames", "30", "--trace", P("t2.jsonl")}),
            0);
  // Thirty frames were asked for, so the run stops far short of the swipe at frame 400.
  EXPECT_LT(LastFrame(Trace("t2.jsonl")), 40);
}

TEST_F(RunTest, ARecordingReplaysAtItsFrameTimeFromItsStartingSettings) {
  // Both values matter to the replay: it has to start from this level and this sound setting, not
  // from those of a new player.
  dir.Write("s.json", R"({"level": 2, "sound": 0})");
  // The frame time differs from the default 1/60, so a replay that ignored the recorded one would
  // show other times in its trace.
  ASSERT_EQ(Run({"--headless", "--bot", "--frames", "200", "--frame-time", "0.025", "--settings",
                 P("s.json"), "--record", P("r.json"), "--trace", P("a.jsonl")}),
            0)
      << err.str();
  const auto recorded = nlohmann::json::parse(ReadText(dir / "r.json"));
  // The literal is a float. Widened for the comparison it is not the double 0.025, so the file has
  // to hold the float's exact value.
  EXPECT_EQ(recorded["frameTime"], 0.025f);
  EXPECT_EQ(recorded["settings"], (nlohmann::json{{"level", 2}, {"sound", 0}}));

  // Without --frame-time and --settings the replay takes both from the recording.
  ASSERT_EQ(
      Run({"--headless", "--frames", "200", "--touches", P("r.json"), "--trace", P("b.jsonl")}), 0)
      << err.str();
  // Compares whole files: a single event, time or setting that differed would break the equality.
  EXPECT_EQ(ReadText(dir / "b.jsonl"), ReadText(dir / "a.jsonl"));

  dir.Write("other.json", R"({"level": 7})");
  struct Case {
    std::vector<std::string> extra;
    std::vector<const char*> mentions;
  };
  // The recording fixes the frame time and the settings, so an option that disagrees is refused.
  // The message must show both values, such as 0.025 and 0.02.
  const std::vector<Case> cases = {
      {{"--frame-time", "0.02"}, {"0.025", "0.02", "--frame-time"}},
      {{"--settings", P("other.json")}, {R"({"level":2,"sound":0})", R"({"level":7})"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--frames", "20", "--touches", P("r.json")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Run(args), 2) << c.extra[0];
    for (const char* m : c.mentions) EXPECT_NE(err.str().find(m), std::string::npos) << err.str();
  }
  EXPECT_EQ(ReadText(dir / "other.json"), R"({"level": 7})") << "a refused replay writes nothing";
}

// Standard output that takes nothing (a full disk, say) loses the results.
TEST_F(RunTest, ResultsThatCannotBeWrittenAreExitOneWithOneLine) {
  // The buffer has no room of its own, so the first character goes straight to overflow, whose
  // end-of-file answer puts the stream into a failed state.
  struct Refusing : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
  } refusing;
  // Three kinds of result go to standard output: the help, a trace sent to "-" and the bot's level
  // lines.
  const std::vector<std::vector<std::string>> cases = {
      {"--help"},
      {"--headless", "--frames", "3", "--settings", P("s.json"), "--trace", "-"},
      {"--headless", "--bot", "--levels", "1", "--level", "Level_1F"},
  };
  for (const auto& args : cases) {
    // Built anew for each case, because a stream that has failed stays failed.
    std::ostream full(&refusing);
    // RunLashline is called directly to pass the refusing stream, so the clearing that Run does
    // has to be done here.
    err.str("");
    EXPECT_EQ(RunLashline(args, full, err), 1) << args[0];
    // The whole text is compared, so a second message or a repeated one fails the test.
    EXPECT_EQ(err.str(), "lashline: the results could not be written to standard output\n");
  }
}

}  // namespace
