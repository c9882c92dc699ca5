/*
 * Checks which level template a stage load picks and what happens around that choice. A started
 * TestGame runs the load, and the tests read the outcome from the recorded dispatches, the scene's
 * objects, the settings store and the log. The stored count selects one of five templates in
 * rotation, while the debug switch replaces that choice with the given ELevels value. The last
 * test binds the three level commands to other keys to run them outside their sequence.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/e_global.h"
#include "level/level_current_get_command.h"
#include "level/level_cycle_get_command.h"
#include "level/level_load_command.h"
#include "level/level_view.h"
#include "support/game_fixture.h"

namespace {

using game_test::TestGame;

// Which template a stage load picks from the stored count and the debug switch.
TEST(LevelSelection, FollowsTheStoredCountThroughTheCycleUnlessTheDebugSwitchForcesOne) {
  struct Case {
    std::optional<int32_t> stored;
    bool debug;
    ELevels forced;
    const char* expected;
  };
  // Without the debug switch the template number is the count modulo 5, plus 1: 7 leaves 2 and
  // gives Level_3F, 5 leaves 0 and wraps to Level_1F. The forced value in those rows must be
  // ignored.
  const std::vector<Case> cases = {
      {std::nullopt, false, ELevels::Level_1F, "Level_1F"},  // first run
      {0, false, ELevels::Level_1F, "Level_1F"},
      {1, false, ELevels::Level_1F, "Level_2F"},
      {4, false, ELevels::Level_1F, "Level_5F"},
      {5, false, ELevels::Level_1F, "Level_1F"},
      {7, false, ELevels::Level_1F, "Level_3F"},
      {9, false, ELevels::Level_1F, "Level_5F"},
      {10, false, ELevels::Level_1F, "Level_1F"},
      {7, true, ELevels::Level_5F, "Level_5F"},
      {0, true, ELevels::Level_3F, "Level_3F"},
      {std::nullopt, true, ELevels::Level_1, "Level_1"},
  };
  for (const Case& c : cases) {
    std::map<std::string, int32_t> stored;
    // No entry at all stands for the first run, a different start from a stored 0 although both
    // end with 0 in the store.
    if (c.stored) stored["level"] = *c.stored;
    TestGame game(game_test::RepoAssets(), stored);
    game.Start(c.debug, c.forced);
    const std::string label =
        std::string(c.expected) + " from " + (c.stored ? std::to_string(*c.stored) : "none");
    EXPECT_EQ(game.Dispatched(std::string("EGlobal.PrefabLoad Prefabs/Levels/") + c.expected), 1)
        << label;
    engine::GameObject* level = game.scene.Find(c.expected);
    ASSERT_NE(level, nullptr) << label;
    EXPECT_NE(level->GetComponent<LevelView>(), nullptr) << label;
    // The count is read, written only when absent, never changed by the choice.
    EXPECT_EQ(game.settingsStore->stored().at("level"), c.stored.value_or(0)) << label;
    EXPECT_EQ(game.log.Errors(), 0) << label;
  }
}

TEST(LevelSelection, EveryStageOfADebugRunUsesTheForcedLevel) {
  // The cycle would give Level_4F for 3 and Level_5F for 4, so two loads of Level_3F can come only
  // from the forced value.
  TestGame game(game_test::RepoAssets(), {{"level", 3}});
  game.Start(true, ELevels::Level_3F);
  game.settings().SetInt("level", 4);  // a win in between
  game.dispatcher().Dispatch(EGlobal::WorldDestroy);
  game.dispatcher().Dispatch(EGlobal::StageLoad);
  EXPECT_EQ(game.Dispatched("EGlobal.PrefabLoad Prefabs/Levels/Level_3F"), 2);
}

TEST(LevelSelection, AMissingLevelTemplateIsAnErrorAndLeavesNoLevelView) {
  TestGame game;
  game.Start(true, ELevels::None);
  EXPECT_EQ(game.log.Errors("Resources.Load Prefabs/Levels/None = NULL"), 1);
  // The character's step, next, finds no level to stand on and ends the load.
  EXPECT_EQ(game.log.Errors("model dictionary: no 'LevelView'"), 1);
  EXPECT_EQ(game.log.Errors(), 2);
  EXPECT_NE(game.scene.Find("World"), nullptr);
  game.Tick(3);  // the game goes on without a level
}

TEST(LevelSelection, StepsOutsideASequenceDoNothing) {
  TestGame game;
  game.Start();
  game.log.Clear();
  const size_t objects = game.scene.objectCount();
  // Run as single commands (no model dictionary in the payload).
  game.context().commandBinder().Bind(EGlobal::UIHUDShow).To<LevelCurrentGetCommand>();
  game.context().commandBinder().Bind(EGlobal::UIHUDHide).To<LevelCycleGetCommand>();
  game.context().commandBinder().Bind(EGlobal::TutorialStepPass).To<LevelLoadCommand>();
  // Starting the game stored the count, so it is deleted here; otherwise the check below could not
  // show that the commands wrote nothing.
  game.settings().DeleteKey("level");
  for (EGlobal key : {EGlobal::UIHUDShow, EGlobal::UIHUDHide, EGlobal::TutorialStepPass}) {
    game.dispatcher().Dispatch(key);
  }
  EXPECT_FALSE(game.settings().HasKey("level"));
  EXPECT_EQ(game.scene.objectCount(), objects);
  EXPECT_EQ(game.log.lines().size(), 0u);
}

}  // namespace
