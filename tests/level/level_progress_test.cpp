/*
 * Checks how a level turns the player's position and the checkpoint passes into a progress
 * fraction sent through the game's dispatcher. The fixture builds a small course from temporary
 * assets, listens for progress and pass events, and enters trigger volumes by calling them
 * directly, so where the player stands and which volume it enters are independent. Progress is the
 * length of the segments already passed plus the straight distance from the last point passed,
 * divided by the total length. Further tests load malformed levels, which must log one error and
 * report nothing, and the levels that ship with the game.
 */
#include <gtest/gtest.h>

#include "core/e_global.h"
#include "input/player_controller_view.h"
#include "level/checkpoint_trigger_view.h"
#include "level/level_view.h"
#include "support/game_fixture.h"

namespace {

using game_test::LevelJson;
using game_test::PayloadRecorder;
using game_test::TempAssets;
using game_test::TestGame;

// A course of start -> C0 (10 units) -> C1 (30 units), with a volume past
// C1 that is not listed and gives the finishing pass; and a player body.
struct LevelProgressTest : ::testing::Test {
  // The level must be loaded by Start before it can be found, and it needs its player before it
  // can measure progress. The listeners are added last, so the recorders see nothing of the setup.
  LevelProgressTest() {
    assets.Write("Prefabs/Levels/Level_1F",
                 LevelJson("Level_1F", {0, 0, 0}, {{0, 0, 10}, {0, 0, 40}}, {{0, 0, 50}}));
    game = std::make_unique<TestGame>(assets.root());
    game->Start();
    level = game->scene.Find("Level_1F")->GetComponent<LevelView>();
    player = &game->scene.CreateObject("Player");
    body = &player->AddComponent<engine::BoxCollider>();
    level->InitPlayer(player->AddComponent<PlayerControllerView>());
    game->dispatcher().AddListener(EGlobal::PlayerDistanceToFinishChange, &reports,
                                   &PayloadRecorder<float>::On);
    game->dispatcher().AddListener(EGlobal::CheckpointPass, &passes, &Passes::On);
  }
  // The recorders are declared after the game and so are destroyed before it. Removing them here
  // keeps the dispatcher from holding pointers to dead objects.
  ~LevelProgressTest() override {
    game->dispatcher().RemoveListener(EGlobal::PlayerDistanceToFinishChange, &reports,
                                      &PayloadRecorder<float>::On);
    game->dispatcher().RemoveListener(EGlobal::CheckpointPass, &passes, &Passes::On);
  }
  void MoveTo(engine::Vec3 p) { player->transform().SetPosition(p); }
  void Enter(const char* volume, engine::Collider& who) {
    game->scene.Find(volume)->SendTriggerEnter(who);
  }
  // Also checks that the tick produced exactly one report, so a missing or doubled report fails
  // even where the value looks right.
  float ReportAfterAFrame() {
    const size_t before = reports.values.size();
    game->Tick();
    EXPECT_EQ(reports.values.size(), before + 1);
    // The count check above does not stop the test, so an empty list has to be handled before
    // back() is called. -1 matches none of the expected fractions.
    return reports.values.empty() ? -1 : reports.values.back();
  }

  struct Passes {
    int count = 0;
    void On() { ++count; }
  };
  TempAssets assets;
  std::unique_ptr<TestGame> game;
  LevelView* level = nullptr;
  engine::GameObject* player = nullptr;
  engine::BoxCollider* body = nullptr;
  PayloadRecorder<float> reports;
  Passes passes;
};

TEST_F(LevelProgressTest, ReportsTheCoveredFractionOfTheCourseEveryFrame) {
  // Each entry is the length of the segment that ends at that checkpoint, not its distance from
  // the start: 10, then 40 - 10 = 30.
  EXPECT_EQ(level->checkpointDistances, (std::vector<float>{10, 30}));
  EXPECT_FLOAT_EQ(level->totalDistance, 40);

  EXPECT_FLOAT_EQ(ReportAfterAFrame(), 0);  // on the start point
  MoveTo({0, 0, 5});
  // 5 units from the start point, out of 40.
  EXPECT_FLOAT_EQ(ReportAfterAFrame(), 0.125f);
  Enter("C0", *body);
  MoveTo({0, 0, 20});
  EXPECT_FLOAT_EQ(ReportAfterAFrame(), 0.5f);  // (10 + 10) / 40
  Enter("C1", *body);
  MoveTo({0, 0, 48});
  // Both segments are passed, which gives 40, and the player is 8 units past C1: 48 / 40.
  EXPECT_FLOAT_EQ(ReportAfterAFrame(), 1.2f);  // past the last listed checkpoint: not clamped
  MoveTo({6, 0, 48});
  // The distance from C1 is now the diagonal of 6 and 8, which is 10: (40 + 10) / 40.
  EXPECT_FLOAT_EQ(ReportAfterAFrame(), 1.25f);  // straight-line: a detour counts too

  // The pass after the last listed checkpoint: exactly 1.0, once, then silence.
  reports.values.clear();
  Enter("Extra0", *body);
  EXPECT_EQ(reports.values, (std::vector<float>{1.0f}));
  EXPECT_TRUE(level->isFinish);
  game->Tick(5);
  EXPECT_EQ(reports.values.size(), 1u);
  // The unlisted volume sends the same event as the listed ones, so the finishing pass is counted
  // too.
  EXPECT_EQ(passes.count, 3);
}

TEST_F(LevelProgressTest, ALossStopsTheReportsWhileTheBodyKeepsMoving) {
  // One report before the loss shows that reporting was running, so the silence afterwards is
  // caused by the loss.
  ReportAfterAFrame();
  game->dispatcher().Dispatch(EGlobal::Lose);
  const size_t count = reports.values.size();
  for (float z : {2.0f, 4.0f, 6.0f}) {
    MoveTo({0, 0, z});
    game->Tick();
  }
  EXPECT_EQ(reports.values.size(), count);
  // Not even the finishing pass: the stage is lost.
  for (int pass = 0; pass < 3; ++pass) game->dispatcher().Dispatch(EGlobal::CheckpointPass);
  game->Tick();
  EXPECT_EQ(reports.values.size(), count);
}

// A checkpoint switches its own collider off once the player has entered. The trigger message is
// sent by hand, so it arrives a second time regardless, and the view itself has to ignore it.
TEST_F(LevelProgressTest, ACheckpointReportsThePlayerOnceAndIgnoresOtherBodies) {
  auto* checkpoint = game->scene.Find("C0")->GetComponent<CheckpointTriggerView>();
  ASSERT_TRUE(checkpoint->coll);

  engine::GameObject& crate = game->scene.CreateObject("Crate");
  auto& crateBody = crate.AddComponent<engine::BoxCollider>();
  Enter("C0", crateBody);
  EXPECT_EQ(passes.count, 0);
  EXPECT_TRUE(checkpoint->coll->enabled());  // still armed

  Enter("C0", *body);
  Enter("C0", *body);
  EXPECT_EQ(passes.count, 1);
  EXPECT_FALSE(checkpoint->coll->enabled());
  EXPECT_EQ(level->currentCheckPoint, 0);
}

// The level advances one step per pass event, whichever volume sent it. Entering C1 first
// therefore adds C0's 10 units, and the next pass brings the sum to 40.
TEST_F(LevelProgressTest, PassesAreCountedNotIdentifiedAndExtraPassesChangeNothing) {
  // Out of course order: the first pass still counts as C0.
  Enter("C1", *body);
  EXPECT_EQ(level->currentCheckPoint, 0);
  EXPECT_FLOAT_EQ(level->playerPassedCheckpointDistance, 10);
  game->dispatcher().Dispatch(EGlobal::CheckpointPass);
  game->dispatcher().Dispatch(EGlobal::CheckpointPass);  // the finishing pass
  // The finishing pass has just reported 1.0; clearing it leaves only what the surplus passes
  // might add.
  reports.values.clear();
  game->dispatcher().Dispatch(EGlobal::CheckpointPass);  // one more, with no segment
  game->dispatcher().Dispatch(EGlobal::CheckpointPass);
  EXPECT_TRUE(reports.values.empty());
  EXPECT_FLOAT_EQ(level->playerPassedCheckpointDistance, 40);
}

// Each fault must be logged exactly once, and the level must then stay silent through later ticks
// even though it has a player. In the last case the start and both checkpoints are the same point,
// so the total length is 0 and no fraction could be computed.
TEST(LevelTemplate, ACourseWithoutStartOrCheckpointsIsAnErrorAndReportsNothing) {
  struct Case {
    const char* what;
    const char* components;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"no checkpoints",
       R"({"type": "LevelView", "playerStartTransform": "Start", "checkpoints": []})",
       "LevelView on 'Level_1F': checkpoints is empty"},
      {"no start", R"({"type": "LevelView", "checkpoints": ["C0"]})",
       "LevelView on 'Level_1F': playerStartTransform is not set"},
      {"an unset checkpoint",
       R"({"type": "LevelView", "playerStartTransform": "Start", "checkpoints": ["C0", null]})",
       "LevelView on 'Level_1F': checkpoints[1] is not set"},
      {"checkpoints of no total length",
       R"({"type": "LevelView", "playerStartTransform": "C0", "checkpoints": ["C0", "C0"]})",
       "LevelView on 'Level_1F': the checkpoints' total length is 0"},
  };
  for (const Case& c : cases) {
    TempAssets assets;
    assets.Write(
        "Prefabs/Levels/Level_1F",
        std::string(R"({"name": "Level_1F", "components": [)") + c.components +
            R"(], "children": [{"name": "Start"}, {"name": "C0", "transform": {"position": [0, 0, 50]}, "components": [{"type": "BoxCollider",
                     "isTrigger": true}, {"type": "CheckpointTriggerView"}]}]})");
    TestGame game(assets.root());
    game.Start();
    EXPECT_EQ(game.log.Errors(c.line), 1) << c.what;
    auto* level = game.scene.Find("Level_1F")->GetComponent<LevelView>();
    auto& player = game.scene.CreateObject("Player");
    level->InitPlayer(player.AddComponent<PlayerControllerView>());
    PayloadRecorder<float> reports;
    game.dispatcher().AddListener(EGlobal::PlayerDistanceToFinishChange, &reports,
                                  &PayloadRecorder<float>::On);
    game.Tick(2);
    EXPECT_TRUE(reports.values.empty()) << c.what;
    EXPECT_FLOAT_EQ(level->CalculateTotalPlayerDistancePassed(), 0) << c.what;
    // The recorder is destroyed before the game at the end of this pass through the loop, so it
    // has to be unregistered first.
    game.dispatcher().RemoveListener(EGlobal::PlayerDistanceToFinishChange, &reports,
                                     &PayloadRecorder<float>::On);
  }
}

// No asset folder is passed to the game here, unlike in the tests above, so the levels come from
// its default assets.
TEST(LevelTemplate, TheShippedLevelsAreWellFormed) {
  for (ELevels level : {ELevels::Level_1F, ELevels::Level_2F, ELevels::Level_3F, ELevels::Level_4F,
                        ELevels::Level_5F, ELevels::Level_1}) {
    TestGame game;
    game.Start(true, level);
    const std::string name = ELevelsName(level);
    engine::GameObject* object = game.scene.Find(name);
    ASSERT_NE(object, nullptr) << name;
    auto* view = object->GetComponent<LevelView>();
    ASSERT_NE(view, nullptr) << name;
    EXPECT_GT(view->totalDistance, 0) << name;
    EXPECT_EQ(game.log.Errors(), 0) << name;
    // One checkpoint volume more than listed: the finishing pass.
    int volumes = 0;
    game.scene.ForEachObject(
        [&](engine::GameObject& o) { volumes += o.GetComponent<CheckpointTriggerView>() ? 1 : 0; });
    // With one volume too few the finishing pass could never happen, because each volume reports
    // the player only once.
    EXPECT_EQ(volumes, static_cast<int>(view->checkpoints.size()) + 1) << name;
  }
}

}  // namespace
