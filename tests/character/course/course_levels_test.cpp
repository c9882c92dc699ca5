// Every shipped level: its template's contract, and a perfect run (the
// action each of its own volumes asks for, at the moment it asks) that wins
// it, with the whip thrown early and late in each reaction window.
#include <gtest/gtest.h>

#include <gtest/gtest-spi.h>

#include <ostream>
#include <string>

#include "character/course/course_json.h"
#include "character/course/course_run.h"
#include "core/e_levels.h"

namespace {

using course_test::CourseAssets;
using course_test::CourseGame;
using course_test::CourseRun;

// The assets are built on the first call and shared by every later one, so the tests below pay
// only for their own game. They are handed out const, so one test cannot change what the next one
// loads.
const CourseAssets& Shipped() {
  static const CourseAssets assets;
  return assets;
}

class LevelContract : public ::testing::TestWithParam<ELevels> {};

TEST_P(LevelContract, HoldsForTheShippedTemplate) {
  CourseGame game(Shipped(), {}, GetParam(), true);
  // Read before this test runs a frame of its own, so an error counted here comes from building
  // the stage, not from playing it.
  EXPECT_EQ(game.game.log.Errors(), 0) << "every reference resolved";
  course_test::ExpectLevelContract(game.Level().gameObject());
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LevelContract,
                         ::testing::Values(ELevels::Level_1F, ELevels::Level_2F, ELevels::Level_3F,
                                           ELevels::Level_4F, ELevels::Level_5F, ELevels::Level_1),
                         [](const ::testing::TestParamInfo<ELevels>& info) {
                           return std::string(ELevelsName(info.param));
                         });

// The contract check itself, on a small course broken one way at a time.
std::string brokenLevel;  // the course CheckBrokenLevel builds (the failure
                          // macros below cannot see locals)
void CheckBrokenLevel() {
  // Built anew on each call, because the level text differs from case to case; a static here would
  // keep the first course for all of them.
  const CourseAssets assets({{"Prefabs/Levels/Level_1F", brokenLevel}});
  CourseGame game(assets);
  course_test::ExpectLevelContract(game.Level().gameObject());
}

TEST(LevelContractCheck, CatchesEachWayACourseCanBreakIt) {
  using course_test::ForwardCourse;
  // A bare member without the outer braces, so a case can put another override before it and close
  // the object itself. Landing() returns a whole object, which could not be joined that way.
  const std::string landing = R"("JumpVolume": {"components": {"JumpForwardTriggerView":
                                   {"landingPlatform": "Landing"}}})";
  struct Case {
    const char* what;
    std::string level;
    const char* message;
  };
  // Each course breaks one rule only, since the macro below wants exactly one failure. The message
  // is a piece of that failure's text, often the checked expression itself. In the last case two
  // checkpoints are listed, so three volumes are needed, but the finish still brings only two.
  const Case cases[] = {
      {"a forward gap asking for a left whip",
       ForwardCourse(R"({"Anchor/WhipStart": {"components": {"WhipStartTriggerView":
                         {"ropeWrapDirection": "Left"}}}, )" +
                     landing + "}"),
       "next->direction"},
      {"a whip target with one child",
       ForwardCourse(R"({"Anchor/WhipStart": {"components": {"WhipStartTriggerView":
                         {"ropePointToMove": "Gap/Anchor/Knob"}}}, )" +
                     landing + "}"),
       "childCount"},
      {"a jump without a landing platform", ForwardCourse("{}"), "landingPlatform"},
      {"no checkpoint volume past the listed ones",
       ForwardCourse(course_test::Landing("JumpForwardTriggerView", "Landing"),
                     R"("Finish/LastCheckpoint", "Finish/EndCheckpoint")"),
       "finishing pass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    brokenLevel = c.level;
    EXPECT_NONFATAL_FAILURE(CheckBrokenLevel(), c.message);
  }
  brokenLevel = ForwardCourse();
  CheckBrokenLevel();  // and the unbroken course passes
}

struct RunCase {
  ELevels level;
  float whipAt;  // fraction of each reaction window behind the runner when it whips
};

// The test library finds this by argument type, so it has to stay in the namespace of RunCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const RunCase& c, std::ostream* out) {
  *out << ELevelsName(c.level) << ", whip at " << c.whipAt << " of each window";
}

class PerfectRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(PerfectRun, WinsTheLevel) {
  CourseGame game(Shipped(), {}, GetParam().level, true);
  CourseRun run(game);
  // The script whips on the first frame at or past this fraction and gives up past 1. At 0.9 at
  // least one frame must therefore fall in the last tenth of the window.
  run.script.whipAt = GetParam().whipAt;
  game_test::PayloadRecorder<float> progress;
  // Added before the start so that no report of the run is missed.
  game.game.dispatcher().AddListener(EGlobal::PlayerDistanceToFinishChange, &progress,
                                     &game_test::PayloadRecorder<float>::On);
  run.Start();
  // The limit is 120 s of game time, about 7200 frames. A run that gets stuck ends there and fails
  // the state check below.
  run.RunUntil([&] { return run.Over(); }, 120);
  // Removed before the first ASSERT, which may leave the test early while the dispatcher still
  // holds a pointer to this local recorder.
  game.game.dispatcher().RemoveListener(EGlobal::PlayerDistanceToFinishChange, &progress,
                                        &game_test::PayloadRecorder<float>::On);
  const CharacterView& c = run.character();
  ASSERT_EQ(c.CharacterState(), ECharacterState::Dance)
      << "stopped at " << c.transform().position().x << ", " << c.transform().position().y << ", "
      << c.transform().position().z << " in state " << static_cast<int>(c.CharacterState());
  EXPECT_EQ(run.Count("EGlobal.Win"), 1);
  EXPECT_EQ(run.Count("EGlobal.Lose"), 0);
  // The start's shot change, one per swing and one per held slide: every
  // jump swung and every tunnel was slid through.
  EXPECT_EQ(run.Count("EGlobal.SecondaryCamerasDisable"),
            1 + static_cast<int>(course_test::JumpVolumesOf(game.Level()).size()) +
                static_cast<int>(run.slideVolumes.size()));
  ASSERT_FALSE(progress.values.empty());
  EXPECT_EQ(progress.values.back(), 1.0f) << "every checkpoint passed, the last pass reporting 1";
  EXPECT_EQ(game.game.log.Errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllLevels, PerfectRun,
    ::testing::Values(RunCase{ELevels::Level_1F, 0.15f}, RunCase{ELevels::Level_1F, 0.9f},
                      RunCase{ELevels::Level_2F, 0.15f}, RunCase{ELevels::Level_2F, 0.9f},
                      RunCase{ELevels::Level_3F, 0.15f}, RunCase{ELevels::Level_3F, 0.9f},
                      RunCase{ELevels::Level_4F, 0.15f}, RunCase{ELevels::Level_4F, 0.9f},
                      RunCase{ELevels::Level_5F, 0.15f}, RunCase{ELevels::Level_5F, 0.9f},
                      RunCase{ELevels::Level_1, 0.15f}, RunCase{ELevels::Level_1, 0.9f}),
    [](const ::testing::TestParamInfo<RunCase>& info) {
      // Each level runs twice, so the name needs a suffix to stay unique: 0.15 gives _WhipEarly
      // and 0.9 gives _WhipLate. Two fractions on the same side of 0.5 for one level would clash.
      return std::string(ELevelsName(info.param.level)) +
             (info.param.whipAt < 0.5f ? "_WhipEarly" : "_WhipLate");
    });

}  // namespace
