#include <gtest/gtest.h>

#include "core/e_global.h"
#include "core/main_context_view.h"
#include "core/model_dictionary.h"
#include "level/level_mediator.h"
#include "level/level_view.h"
#include "level/world_mediator.h"
#include "level/world_view.h"
#include "platform/input/input.h"
#include "platform/resources/resources.h"
#include "platform/settings/settings.h"
#include "support/game_fixture.h"

namespace {

using game_test::TestGame;

// Both start keys run the same steps; only the key differs.
TEST(StartUp, RunsOneStartSequenceAndBuildsTheFirstStageInsideTheContextView) {
  struct Case {
    bool debug;
    const char* startKey;
    const char* otherKey;
  };
  for (const Case& c : {Case{false, "EGlobal.AppStart", "EGlobal.AppStartDebug"},
                        Case{true, "EGlobal.AppStartDebug", "EGlobal.AppStart"}}) {
    TestGame game;
    game.scene.time().SetDisplayRefreshRate(90);
    MainContextView& view = game.Start(c.debug, ELevels::Level_1F);
    EXPECT_EQ(
        game.dispatched,
        (std::vector<std::string>{
            "ContextEvent.Start", c.startKey, "EGlobal.PrefabLoad Prefabs/Camera/MainCamera",
            "EGlobal.PrefabLoad Prefabs/Camera/VirtualCameras",
            "EGlobal.PrefabLoad Prefabs/[TouchInput]", "EGlobal.StageLoad",
            "EGlobal.PrefabLoad Prefabs/World/World", "EGlobal.PrefabLoad Prefabs/Levels/Level_1F",
            "EGlobal.PrefabLoad Prefabs/Characters/Player_stickman",
            "EGlobal.PrefabLoad Prefabs/Cord/CordSolver",
            "EGlobal.PrefabLoad Prefabs/Cord/Ropes/CordRope", "EGlobal.PrefabLoad Prefabs/UI/UIHUD",
            "EGlobal.PrefabLoad Prefabs/UI/UISwipeUpTutorial"}))
        << c.startKey;
    EXPECT_EQ(game.Dispatched(c.otherKey), 0);
    EXPECT_EQ(game.log.Errors(), 0) << c.startKey;
    // Thirteen stage-load steps; seven of them made the loads after StageLoad above.
    const engine::ioc::CommandBinding* stageLoad =
        game.context().commandBinder().Find(EGlobal::StageLoad);
    ASSERT_NE(stageLoad, nullptr);
    EXPECT_TRUE(stageLoad->isSequence());
    EXPECT_EQ(stageLoad->size(), 13u);

    // Frame rate to the display's, vertical sync off.
    EXPECT_EQ(game.scene.time().targetFrameRate(), 90);
    EXPECT_EQ(game.scene.time().vSyncCount(), 0);
    // The routine host and the context's root outlive stages.
    engine::GameObject* host = game.scene.Find("CoroutineExecutor");
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->keepAcrossLoads());
    EXPECT_TRUE(view.gameObject().keepAcrossLoads());
    // The stage: the world at the scene root, the level under it.
    engine::GameObject* world = game.scene.Find("World");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->transform().parent(), nullptr);
    engine::GameObject* level = game.scene.Find("Level_1F");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->transform().parent(), &world->transform());
    EXPECT_EQ(game.settings().GetInt("level", -1), 0);
  }
}

TEST(StartUp, ThePublishedDispatcherIsEmptyUntilTheFirstStageIsBuilt) {
  TestGame game;
  std::vector<bool> publishedAt;
  game.scene.Module<engine::ioc::DispatchObservers>().Add([&](const engine::ioc::EventRecord&) {
    publishedAt.push_back(bool(MainContextView::Dispatcher()));
  });
  game.Start();
  ASSERT_FALSE(publishedAt.empty());
  EXPECT_EQ(std::count(publishedAt.begin(), publishedAt.end(), true), 0);

  // Afterwards it is the one context dispatcher, the same that views receive.
  ASSERT_TRUE(MainContextView::Dispatcher());
  EXPECT_EQ(MainContextView::Dispatcher().get(), &game.dispatcher());
  LevelView* level = game.scene.Find("Level_1F")->GetComponent<LevelView>();
  EXPECT_EQ(level->dispatcher.get(), &game.dispatcher());
}

TEST(StartUp, ViewsCreatedDuringTheStartUpAreRegisteredAtOnceAndNotAgainOnTheirFirstFrame) {
  TestGame game;
  game.Start();
  // Before any frame: the world (at the scene root, outside the context
  // view's hierarchy) and the level are injected, mediated and registered.
  engine::GameObject* world = game.scene.Find("World");
  engine::GameObject* level = game.scene.Find("Level_1F");
  auto* worldView = world->GetComponent<WorldView>();
  auto* levelView = level->GetComponent<LevelView>();
  EXPECT_TRUE(worldView->registeredWithContext);
  EXPECT_EQ(world->GetComponents<WorldMediator>().size(), 1u);
  EXPECT_EQ(level->GetComponents<LevelMediator>().size(), 1u);
  EXPECT_EQ(levelView->checkpointDistances.size(), 3u);  // Init ran during registration
  EXPECT_EQ(game.dispatcher().listenerCount(EGlobal::CheckpointPass), 1u);

  game.Tick(2);
  EXPECT_EQ(level->GetComponents<LevelMediator>().size(), 1u);
  EXPECT_EQ(world->GetComponents<WorldMediator>().size(), 1u);
}

TEST(StartUp, AKeyWithoutBindingDoesNothingAndAWorldAloneAddsNothing) {
  TestGame game;
  game.Start();
  const size_t objects = game.scene.objectCount();
  game.dispatcher().Dispatch(EGlobal::UIHUDShow);
  EXPECT_EQ(game.scene.objectCount(), objects);

  // WorldCreate outside a stage load: a second world, no dictionary, no error.
  game.dispatcher().Dispatch(EGlobal::WorldCreate);
  EXPECT_EQ(game.scene.FindAll("World").size(), 2u);
  EXPECT_EQ(game.log.Errors(), 0);
}

// A command that fails inside the start-up ends that dispatch; the game goes on.
TEST(StartUp, AFailingStepEndsItsSequenceButNotTheGame) {
  game_test::TempAssets assets;
  assets.Write("Prefabs/World/World", R"({"name": "World"})");  // no WorldView on the root
  assets.Write("Prefabs/Levels/Level_1F",
               game_test::LevelJson("Level_1F", {0, 0, 0}, {{0, 0, 10}}));
  TestGame game(assets.root());
  game.Start();
  // The world came, without its view: that step's failure, naming the
  // template and the view, ended the start dispatch at the engine's edge, so
  // no later step failed again for want of "WorldView".
  EXPECT_EQ(game.log.Errors("has no WorldView"), 1);
  EXPECT_EQ(
      game.log.Errors("context start: Prefabs/World/World: the root 'World' has no WorldView"), 1);
  EXPECT_EQ(game.log.Errors("model dictionary"), 0);
  EXPECT_EQ(game.DispatchedStartingWith("EGlobal.PrefabLoad Prefabs/Levels/"), 0);
  EXPECT_EQ(game.scene.Find("Level_1F"), nullptr);

  // The key's listeners do not run after a failed step either.
  struct Probe {
    int calls = 0;
    void On() { ++calls; }
  } probe;
  game.dispatcher().AddListener(EGlobal::StageLoad, &probe, &Probe::On);
  game.scene.Guard("button", [&] {
    game.dispatcher().Dispatch(EGlobal::WorldDestroy);
    game.dispatcher().Dispatch(EGlobal::StageLoad);
  });
  EXPECT_EQ(probe.calls, 0);
  EXPECT_EQ(game.log.Errors("button: Prefabs/World/World: the root 'World' has no WorldView"), 1);

  // Still a working game: the context, the published dispatcher, the frames,
  // and a stage load once the template is mended.
  ASSERT_TRUE(MainContextView::Dispatcher());
  game.Tick(3);
  assets.Write("Prefabs/World/World",
               R"({"name": "World", "components": [{"type": "WorldView"}]})");
  game.scene.Module<engine::Resources>().ClearCache();
  game.dispatcher().Dispatch(EGlobal::WorldDestroy);
  game.dispatcher().Dispatch(EGlobal::StageLoad);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_NE(game.scene.Find("Level_1F"), nullptr);
  game.dispatcher().RemoveListener(EGlobal::StageLoad, &probe, &Probe::On);
}

TEST(StartUp, EachStageLoadStepSeesTheEntriesOfTheEarlierOnes) {
  TestGame game;
  game.Start();
  struct Probe {
    std::vector<std::string> keys;
    LevelView* level = nullptr;
    void On(engine::ioc::EventRecord& record) {
      auto dict = ModelDictionary::From(record);
      ASSERT_NE(dict, nullptr);
      keys = dict->Keys();
      level = &dict->View<LevelView>("LevelView");
    }
  } probe;
  game.dispatcher().AddListener(EGlobal::StageLoad, &probe, &Probe::On);
  game.dispatcher().Dispatch(EGlobal::WorldDestroy);
  game.dispatcher().Dispatch(EGlobal::StageLoad);
  EXPECT_EQ(probe.keys, (std::vector<std::string>{"WorldView", "Level", "CurrentLevel", "LevelView",
                                                  "PlayerCharacterView", "CordSolverView"}));
  EXPECT_EQ(probe.level, game.scene.Find("Level_1F")->GetComponent<LevelView>());
  game.dispatcher().RemoveListener(EGlobal::StageLoad, &probe, &Probe::On);
}

// Tests build one game after another; each context view takes the statics over.
TEST(StartUp, ANewGameReplacesThePublishedStatics) {
  {
    TestGame game;
    game.Start(true, ELevels::Level_2F);
    EXPECT_TRUE(MainContextView::Debug());
    EXPECT_EQ(MainContextView::Level(), ELevels::Level_2F);
  }
  EXPECT_FALSE(MainContextView::Dispatcher());
  EXPECT_FALSE(MainContextView::instance);
  EXPECT_FALSE(MainContextView::Debug());
  TestGame game;
  game.Start();
  EXPECT_TRUE(MainContextView::Dispatcher());
  EXPECT_EQ(MainContextView::Dispatcher().get(), &game.dispatcher());
  EXPECT_FALSE(MainContextView::Debug());
}

// The touch tracker belongs to its game's scene: each game in a process gets
// its own and hears its own swipes, with nothing to reset in between.
TEST(StartUp, EachGameInAProcessHearsItsOwnSwipes) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("game " + std::to_string(run));
    TestGame game;
    game.Start();
    game.Tick(1);
    game.scene.Module<engine::Input>().QueueSwipe(0, engine::SwipeDirection::Up);
    game.Tick(10);
    EXPECT_EQ(game.Dispatched("EGlobal.SwipeUp"), 1);
    EXPECT_EQ(game.Dispatched("EGlobal.Start"), 1) << "the run starts";
  }
}

}  // namespace
