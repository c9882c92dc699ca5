#include <gtest/gtest.h>

#include "core/e_global.h"
#include "core/prefab_load_model.h"
#include "level/level_mediator.h"
#include "level/level_view.h"
#include "support/game_fixture.h"

namespace {

using game_test::TestGame;

struct PrefabTest : ::testing::Test {
  PrefabTest() { game.Start(); }
  engine::ioc::Dispatcher& dispatcher() { return game.dispatcher(); }
  TestGame game;
};

TEST_F(PrefabTest, ALoadCallsItsCallbackBeforeTheDispatchReturns) {
  engine::GameObject* world = game.scene.Find("World");
  engine::GameObject* made = nullptr;
  dispatcher().Dispatch(EGlobal::PrefabLoad,
                        PrefabLoadModel("Prefabs/Levels/Level_2F", &world->transform(),
                                        [&](engine::GameObject& instance) { made = &instance; }));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), "Level_2F");
  EXPECT_EQ(made->transform().parent(), &world->transform());
  EXPECT_TRUE(made->GetComponent<LevelView>()->registeredWithContext);
}

TEST_F(PrefabTest, BadRequestsAreLogLinesAndCallNothing) {
  struct Case {
    const char* what;
    EGlobal key;
    std::any payload;
    engine::LogLevel level;
    const char* line;
  };
  bool called = false;
  auto callback = [&](engine::GameObject&) { called = true; };
  const std::vector<Case> cases = {
      {"load without payload",
       EGlobal::PrefabLoad,
       {},
       engine::LogLevel::Error,
       "PrefabLoadModel = NULL"},
      {"load with empty path", EGlobal::PrefabLoad, PrefabLoadModel("", nullptr, callback),
       engine::LogLevel::Error, "PrefabPath is Null or Empty!"},
      {"load of a missing template", EGlobal::PrefabLoad,
       PrefabLoadModel("Prefabs/Nope", nullptr, callback), engine::LogLevel::Error,
       "Resources.Load Prefabs/Nope = NULL"},
      {"removal without payload",
       EGlobal::PrefabDestroy,
       {},
       engine::LogLevel::Error,
       "PrefabName is null or empty"},
      {"removal of an empty name", EGlobal::PrefabDestroy, std::string(), engine::LogLevel::Error,
       "PrefabName is null or empty"},
      {"removal of an unknown name", EGlobal::PrefabDestroy, std::string("Ghost"),
       engine::LogLevel::Info, "GameObject.Find Ghost = NULL"},
  };
  for (const Case& c : cases) {
    game.log.Clear();
    const size_t objects = game.scene.objectCount();
    dispatcher().Dispatch(c.key, c.payload);
    EXPECT_EQ(game.log.Count(c.level, c.line), 1) << c.what;
    EXPECT_EQ(game.log.lines().size(), 1u) << c.what;
    EXPECT_FALSE(called) << c.what;
    EXPECT_EQ(game.scene.objectCount(), objects) << c.what;
  }
  // A payload of another type is a failure that ends the dispatch.
  EXPECT_THROW(dispatcher().Dispatch(EGlobal::PrefabLoad, std::string("Prefabs/World/World")),
               std::bad_any_cast);
  EXPECT_THROW(dispatcher().Dispatch(EGlobal::PrefabDestroy, 7), std::bad_any_cast);
}

TEST_F(PrefabTest, InstancesCarryTheTemplateNameAndRemovalTakesTheOlderOfTwo) {
  engine::GameObject* first = game.scene.Find("World");
  dispatcher().Dispatch(EGlobal::WorldCreate);
  std::vector<engine::GameObject*> worlds = game.scene.FindAll("World");
  ASSERT_EQ(worlds.size(), 2u);  // no copy suffix on the second
  EXPECT_EQ(worlds[0], first);
  engine::Ref<engine::GameObject> second(worlds[1]);

  const size_t roots = game.scene.roots().size();
  dispatcher().Dispatch(EGlobal::PrefabDestroy, std::string("World"));
  EXPECT_FALSE(first->activeSelf());  // off at once ...
  EXPECT_EQ(game.scene.Find("World"), second.Get());
  EXPECT_EQ(game.scene.roots().size(), roots);  // ... gone at the end of the frame
  game.Tick();
  EXPECT_EQ(game.scene.FindAll("World").size(), 1u);
  dispatcher().Dispatch(EGlobal::WorldDestroy);
  game.Tick();
  EXPECT_FALSE(second);
  EXPECT_EQ(game.scene.Find("World"), nullptr);
}

// A restart: the old world is off at once, the new one is the only active
// "World", and once the frame ends one stage's views are left, registered once.
TEST_F(PrefabTest, ARemovalAndANewLoadInOneFrameLeaveOneStage) {
  engine::Ref<engine::GameObject> oldWorld(game.scene.Find("World"));
  engine::Ref<engine::GameObject> oldLevel(game.scene.Find("Level_1F"));
  game.Tick();  // the stage's components are under way
  const size_t loseListeners =
      dispatcher().listenerCount(EGlobal::Lose);  // the stage's and others'
  dispatcher().Dispatch(EGlobal::WorldDestroy);
  dispatcher().Dispatch(EGlobal::StageLoad);

  std::vector<engine::GameObject*> active = game.scene.FindAll("World");
  ASSERT_EQ(active.size(), 1u);
  EXPECT_NE(active[0], oldWorld.Get());
  EXPECT_TRUE(oldWorld);  // still there, inactive, until the frame ends
  EXPECT_FALSE(oldWorld->activeInHierarchy());
  EXPECT_FALSE(oldLevel->activeInHierarchy());
  EXPECT_EQ(game.scene.FindAll("Level_1F").size(), 1u);

  game.Tick();
  EXPECT_FALSE(oldWorld);
  EXPECT_FALSE(oldLevel);
  int levels = 0, mediators = 0;
  game.scene.ForEachObject([&](engine::GameObject& o) {
    levels += o.GetComponent<LevelView>() ? 1 : 0;
    mediators += static_cast<int>(o.GetComponents<LevelMediator>().size());
  });
  EXPECT_EQ(levels, 1);
  EXPECT_EQ(mediators, 1);
  // The old level's listeners went with it (through its mediator).
  EXPECT_EQ(dispatcher().listenerCount(EGlobal::CheckpointPass), 1u);
  // One more: the new stage's swipe-up hint, at the scene root beside the
  // old one until a swipe closes them.
  EXPECT_EQ(dispatcher().listenerCount(EGlobal::Lose), loseListeners + 1);
}

}  // namespace
