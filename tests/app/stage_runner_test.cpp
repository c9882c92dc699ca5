// The stage runner's line for a stage names the level as the player sees it
// on the HUD, whatever the settings file holds.
#include "app/stage_runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/e_global.h"
#include "platform/scene/scene.h"
#include "support/game_fixture.h"
#include "ui/ui_hud_view.h"

namespace {

TEST(StageRunner, TheLineShowsTheLevelNumberOfTheHud) {
  struct Case {
    int32_t stored;
    int32_t shown;
  };
  const Case cases[] = {
      {0, 1},
      {4, 5},
      {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},  // the top stays
      {-7, 1},  // a damaged count plays as none won
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    game_test::TestGame game(game_test::RepoAssets(), {{"level", c.stored}});
    game.scene.log().SetEchoToStderr(false);
    StageRunner::Settings settings;
    settings.stages = 1;
    StageRunner runner(game.scene, settings);
    game.Start();
    game.dispatcher().Dispatch(EGlobal::Lose);
    ASSERT_EQ(runner.results().size(), 1u);
    const StageRunner::StageResult& result = runner.results()[0];
    EXPECT_EQ(result.number, c.shown);

    engine::GameObject* hud = game.scene.Find("UIHUD");
    ASSERT_NE(hud, nullptr);
    const std::string onScreen = hud->GetComponent<UIHUDView>()->levelText->text;
    EXPECT_EQ(StageRunner::Describe(result).rfind(
                  "level " + onScreen + "  " + result.levelTemplate + "  lost", 0),
              0u)
        << StageRunner::Describe(result);
  }
}

}  // namespace
