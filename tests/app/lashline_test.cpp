#include "app/lashline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct RunTest : ::testing::Test {
  RunTest() {
    std::random_device random;
    dir = fs::temp_directory_path() / ("lashline-run-" + std::to_string(random()));
    fs::create_directories(dir);
  }
  ~RunTest() override { fs::remove_all(dir); }
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return RunLashline(args, out, err);
  }
  std::vector<nlohmann::json> Trace(const std::string& name = "t.jsonl") const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(dir / name);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
  std::ostringstream out, err;
};

std::vector<std::string> Keys(const std::vector<nlohmann::json>& trace) {
  std::vector<std::string> keys;
  for (const auto& line : trace) {
    if (line["type"] == "dispatch") keys.push_back(line["key"]);
  }
  return keys;
}

TEST_F(RunTest, AHeadlessRunBuildsTheFirstStageAndStoresTheCount) {
  ASSERT_EQ(
      Run({"--headless", "--frames", "5", "--trace", P("t.jsonl"), "--settings", P("s.json")}), 0)
      << err.str();
  const auto trace = Trace();
  EXPECT_EQ(Keys(trace),
            (std::vector<std::string>{"ContextEvent.Start", "EGlobal.AppStart", "EGlobal.StageLoad",
                                      "EGlobal.PrefabLoad", "EGlobal.PrefabLoad"}));
  EXPECT_EQ(trace[5]["payload"]["path"], "Prefabs/Levels/Level_1F");
  EXPECT_EQ(trace[4],
            (nlohmann::json{
                {"frame", 0}, {"time", 0.0}, {"type", "setting"}, {"key", "level"}, {"value", 0}}));
  EXPECT_EQ(nlohmann::json::parse(std::ifstream(dir / "s.json")), (nlohmann::json{{"level", 0}}));

  // A second run reads the stored count and writes nothing.
  ASSERT_EQ(
      Run({"--headless", "--frames", "1", "--trace", P("t2.jsonl"), "--settings", P("s.json")}), 0);
  for (const auto& line : Trace("t2.jsonl")) EXPECT_NE(line["type"], "setting");
}

TEST_F(RunTest, TheLevelOptionMakesADebugStartWithThatLevel) {
  ASSERT_EQ(Run({"--headless", "--frames", "1", "--level", "Level_3F", "--trace", P("t.jsonl"),
                 "--settings", P("s.json")}),
            0);
  const auto trace = Trace();
  EXPECT_EQ(Keys(trace)[1], "EGlobal.AppStartDebug");
  EXPECT_EQ(trace[5]["payload"]["path"], "Prefabs/Levels/Level_3F");
}

TEST_F(RunTest, ABadStartIsExitTwoWithAMessage) {
  fs::create_directories(dir / "empty");
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {{"--headless", "--frames", "x"}, "--frames"},
      {{"--frames", "1"}, "run with --headless"},
      {{"--headless", "--level", "Level_9F", "--settings", P("s.json")},
       "'Level_9F' is not a level"},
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

}  // namespace
