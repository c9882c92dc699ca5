// The first hint of a new player's first level, played through the game as
// a touch script plays it: whenever the swipe-up hint is on the screen, the
// swipe it asks for catches the anchor, also right as it appears and after
// a swipe that missed just before it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/lashline.h"
#include "support/scratch_dir.h"

namespace {

struct Played {
  int hints = 0;          // the step's swipe-up hint shown
  int firstLanding = -1;  // frame of the first checkpoint, on the first landing platform
  int lost = -1;          // frame of the loss
};

/// A fresh game whose swipes up come at `frames` (frame 1 starts the run).
Played Play(const std::vector<int>& frames) {
  test_support::ScratchDir dir("first-hint");
  nlohmann::json events = nlohmann::json::array({{{"frame", 1}, {"swipe", "up"}}});
  for (int frame : frames) events.push_back({{"frame", frame}, {"swipe", "up"}});
  std::ofstream(dir.path() / "touches.json") << nlohmann::json{{"events", events}};
  std::ostringstream out, err;
  const int status =
      RunLashline({"--headless", "--frames", "600", "--touches",
                   (dir.path() / "touches.json").string(), "--settings",
                   (dir.path() / "s.json").string(), "--trace", (dir.path() / "t.jsonl").string()},
                  out, err);
  EXPECT_EQ(status, 0) << err.str();
  Played played;
  std::ifstream trace(dir.path() / "t.jsonl");
  for (std::string line; std::getline(trace, line);) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    if (entry["type"] != "dispatch") continue;
    const int frame = entry["frame"];
    if (entry["key"] == "EGlobal.UISwipeUpTutorialShow" && played.firstLanding < 0) ++played.hints;
    if (entry["key"] == "EGlobal.CheckpointPass" && played.firstLanding < 0)
      played.firstLanding = frame;
    if (entry["key"] == "EGlobal.Lose" && played.lost < 0) played.lost = frame;
  }
  return played;
}

// The hint comes up in frame 135, as the runner enters the slow-down; a
// scripted swipe is read two frames after its own frame.
TEST(FirstHint, ASwipeUpWhileTheHintIsUpCatchesTheAnchor) {
  const std::vector<std::vector<int>> cases = {
      {133},       // read as the hint appears
      {134},       // one frame into it
      {135},       // two
      {136},       // three
      {131, 172},  // a miss just before the hint, then the swipe it asks for
  };
  for (const std::vector<int>& swipes : cases) {
    SCOPED_TRACE(testing::PrintToString(swipes));
    const Played played = Play(swipes);
    EXPECT_EQ(played.hints, 1);
    EXPECT_GT(played.firstLanding, 0) << "never reached the first landing";
    EXPECT_EQ(played.lost, -1) << "lost at frame " << played.lost;
  }
}

}  // namespace
