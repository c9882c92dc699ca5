// Winning and losing: the finish and death volumes act on the character that
// enters them, and the win and lose commands record the result and show the
// pop-up after their wait in game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/character_stage.h"
#include "core/e_global.h"
#include "input/player_controller_view.h"
#include "level/finish_trigger_view.h"
#include "level/treasure_view.h"
#include "platform/haptics/haptics.h"
#include "platform/particles/particles.h"
#include "platform/publisher/publisher.h"
#include "platform/settings/settings.h"

namespace {

using engine::Vec3;

// A volume across the course at z, 4 high.
std::string Volume(const std::string& name, float z, const std::string& view) {
  // The box is centred 2 above the ground and 4 high, so it reaches from 0 to 4, and its depth of
  // 1 puts a volume at z 8 between 7.5 and 8.5. The text in view is pasted in as the second
  // component, so it has to be one complete JSON object.
  return R"({"name": ")" + name + R"(", "transform": {"position": [0, 0, )" + std::to_string(z) +
         R"(]}, "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 2, 0],
            "size": [12, 4, 1]}, )" +
         view + "]}";
}

// The trigger view refers to the chest and the confetti by object name, so the names here must
// match those of the objects that follow. The confetti neither loops nor plays on awake, so
// finding it playing means that the finish started it.
const std::string kFinish =
    Volume("FinishLine", 8,
           R"({"type": "FinishTriggerView", "treasureView": "Chest", "confetti": "Confetti"})") +
    R"(, {"template": "Prefabs/Course/Chest", "name": "Chest", "transform": {"position": [0, 0, 14]}},
       {"name": "Confetti", "transform": {"position": [0, 3, 8]}, "components": [{"type": "ParticleSystem",
         "looping": false, "playOnAwake": false, "duration": 1}]})";
const std::string kDeath = Volume("DeathVolume", 8, R"({"type": "DeathTriggerView"})");

/// What the stage's services report: analytics events, haptics.
struct Reports {
  // The observers capture this, so the object has to stay where it is while the scene can still
  // report; a copy would receive nothing.
  explicit Reports(engine::Scene& scene) {
    scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>().AddObserver(
        [this](Quillfen::SorbSDK::ProgressionEvent e, int32_t level) {
          analytics.push_back(std::string(Quillfen::SorbSDK::ProgressionEventName(e)) + " " +
                              std::to_string(level));
        });
    scene.Module<engine::Haptics>().AddObserver(
        [this](engine::HapticKind kind) { haptics.push_back(kind); });
  }
  std::vector<std::string> analytics;
  std::vector<engine::HapticKind> haptics;
};

/// A body with a CharacterView that only the test moves: kinematic, no gravity.
CharacterView& StandIn(engine::Scene& scene, Vec3 at, bool player) {
  engine::GameObject& object = scene.CreateObject("StandIn");
  object.transform().SetPosition(at);
  auto& body = object.AddComponent<engine::Rigidbody>();
  body.SetKinematic(true);
  object.AddComponent<engine::CapsuleCollider>().SetCenter(Vec3(0, 1, 0));
  CharacterView& view = object.AddComponent<CharacterView>();
  // This component is what separates the player from other characters in these tests: with it a
  // finish or death counts as a win or loss, without it the body only dances or dies.
  if (player) object.AddComponent<PlayerControllerView>();
  return view;
}

/// Runs until `done` holds or `seconds` of game time are over; false on time-out.
template <class F>
bool RunUntil(character_test::Stage& stage, float seconds, F done) {
  const double until = stage.Now() + seconds;
  // The condition is tested before the clock, so one that already holds succeeds without a tick,
  // and one that comes true in the last frame still counts.
  while (!done()) {
    if (stage.Now() > until) return false;
    stage.game.Tick(1, 1.0f / 60);
  }
  return true;
}

TEST(Finish, ThePlayerDancesWinsAndOpensTheChestOnce) {
  character_test::Stage stage(kFinish);  // "level" starts absent
  Reports reports(stage.game.scene);
  CharacterView& c = *stage.character;
  stage.game.dispatcher().Dispatch(EGlobal::Start);
  ASSERT_TRUE(RunUntil(stage, 3, [&] { return stage.game.Dispatched("EGlobal.Win") > 0; }));
  const double won = stage.Now();
  EXPECT_EQ(c.CharacterState(), ECharacterState::Dance);
  EXPECT_FALSE(c.moveComponent->enabled());
  EXPECT_LT(glm::length(c.RB()->velocity()), 1e-3f);
  // The count was 0 at the finish, so the level reported is 0 + 1 = 1; had the count been raised
  // first, the report would say 2.
  EXPECT_EQ(reports.analytics.back(), "complete 1") << "reported before the count moves";
  EXPECT_EQ(stage.game.settings().GetInt("level", -1), 1);
  ASSERT_FALSE(reports.haptics.empty());
  EXPECT_EQ(reports.haptics.back(), engine::HapticKind::Success);
  auto& finish = *stage.game.scene.Find("FinishLine")->GetComponent<FinishTriggerView>();
  EXPECT_FALSE(finish.triggerCollider->enabled()) << "the finish acts once";
  EXPECT_TRUE(finish.confetti->isPlaying());

  stage.Run(0.5f);
  EXPECT_EQ(
      stage.game.scene.Find("Chest")->GetComponent<TreasureView>()->animator->currentStateName(),
      "Open");

  // A second character body at the finish: nothing happens.
  CharacterView& second = StandIn(stage.game.scene, Vec3(0, 0, 4), true);
  // The body spends a moment at z 4, outside the volume's 7.5 to 8.5, so that the jump to z 8 is
  // an entry.
  stage.Run(0.1f);
  second.transform().SetPosition(Vec3(0, 0, 8));
  stage.Run(0.1f);
  EXPECT_NE(second.CharacterState(), ECharacterState::Dance);
  EXPECT_EQ(stage.game.Dispatched("EGlobal.Win"), 1);

  ASSERT_TRUE(
      RunUntil(stage, 3, [&] { return stage.game.Dispatched("EGlobal.UIWinPopUpShow") > 0; }));
  // The dispatches are polled once per frame of 1/60 s, so the 2 s wait is allowed an error of one
  // and a half frames, 0.025 s.
  EXPECT_NEAR(stage.Now() - won, 2.0, 1.5 / 60);
}

TEST(Finish, ACharacterThatIsNotThePlayerDancesWithoutAWin) {
  character_test::Stage stage(kFinish);
  CharacterView& other = StandIn(stage.game.scene, Vec3(0, 0, 4), false);
  stage.Run(0.1f);
  other.transform().SetPosition(Vec3(0, 0, 8));
  stage.Run(0.1f);
  EXPECT_EQ(other.CharacterState(), ECharacterState::Dance);
  EXPECT_EQ(stage.game.Dispatched("EGlobal.Win"), 0);
  // The fallback of -1 tells a missing key from a stored 0: the count is present and this dance
  // did not raise it.
  EXPECT_EQ(stage.game.settings().GetInt("level", -1), 0);
  EXPECT_EQ(
      stage.game.scene.Find("Chest")->GetComponent<TreasureView>()->animator->currentStateName(),
      "Open");
}

TEST(Death, ARunningPlayerDiesAndLosesAJumpingOnePassesUnharmed) {
  struct Case {
    const char* what;
    bool jumping;
  };
  for (const Case& c : {Case{"running", false}, Case{"jumping", true}}) {
    character_test::Stage stage(kDeath, {{"level", 3}});
    Reports reports(stage.game.scene);
    CharacterView& view = *stage.character;
    stage.game.dispatcher().Dispatch(EGlobal::Start);
    stage.Run(0.7f);  // past the opening whip
    if (c.jumping) view.SetState(ECharacterState::Jump);
    // Whichever comes first ends the run: death, or z 9.5, which lies a full unit beyond the
    // volume's far face at 8.5.
    ASSERT_TRUE(RunUntil(stage, 2, [&] {
      return view.transform().position().z > 9.5f || view.CharacterState() == ECharacterState::Dead;
    })) << c.what;
    if (c.jumping) {
      EXPECT_EQ(view.CharacterState(), ECharacterState::Jump) << c.what;
      EXPECT_TRUE(view.moveComponent->enabled()) << c.what;
      EXPECT_EQ(stage.game.Dispatched("EGlobal.Lose"), 0) << c.what;
      EXPECT_TRUE(stage.Effects("Death_poof_FX").empty()) << c.what;
      continue;
    }
    const double died = stage.Now();
    EXPECT_EQ(view.CharacterState(), ECharacterState::Dead) << c.what;
    EXPECT_FALSE(view.moveComponent->enabled()) << c.what;
    EXPECT_EQ(stage.game.Dispatched("EGlobal.Lose"), 1) << c.what;
    EXPECT_EQ(stage.Effects("Death_poof_FX").size(), 1u) << c.what;
    // A stored 3 means the fourth level is being played, hence 4 in the report while the stored
    // count stays 3.
    EXPECT_EQ(reports.analytics.back(), "failed 4") << c.what;
    EXPECT_EQ(reports.haptics.back(), engine::HapticKind::Failure) << c.what;
    EXPECT_EQ(stage.game.settings().GetInt("level", -1), 3) << "a loss keeps the count";
    ASSERT_TRUE(
        RunUntil(stage, 2, [&] { return stage.game.Dispatched("EGlobal.UILosePopUpShow") > 0; }));
    EXPECT_NEAR(stage.Now() - died, 1.0, 2.5 / 60) << c.what;
  }
}

TEST(Death, TheVolumeStaysArmedOnlyThePlayerLosesAndOnlyOnce) {
  character_test::Stage stage(kDeath);
  // The three bodies stand side by side at x -3, 3 and 0, within the volume's width of 12, and
  // start at z 4 so that each can enter on its own.
  CharacterView& other = StandIn(stage.game.scene, Vec3(-3, 0, 4), false);
  CharacterView& player = StandIn(stage.game.scene, Vec3(3, 0, 4), true);
  CharacterView& later = StandIn(stage.game.scene, Vec3(0, 0, 4), false);
  stage.Run(0.1f);
  other.transform().SetPosition(Vec3(-3, 0, 8));
  stage.Run(0.1f);
  EXPECT_EQ(other.CharacterState(), ECharacterState::Dead);
  EXPECT_EQ(stage.game.Dispatched("EGlobal.Lose"), 0);
  for (int entry = 1; entry <= 2; ++entry) {
    player.transform().SetPosition(Vec3(3, 0, 8));
    stage.Run(0.1f);
    EXPECT_EQ(player.CharacterState(), ECharacterState::Dead);
    EXPECT_EQ(stage.game.Dispatched("EGlobal.Lose"), 1) << "entry " << entry;
    // Moving back to z 4 leaves the volume, which makes the next pass a fresh entry; the dead
    // player must not lose again on it.
    player.transform().SetPosition(Vec3(3, 0, 4));
    stage.Run(0.1f);
  }
  // One for the other body and one for the player, whose second entry adds none.
  EXPECT_EQ(stage.Effects("Death_poof_FX").size(), 2u) << "one death effect per body";
  later.transform().SetPosition(Vec3(0, 0, 8));
  stage.Run(0.1f);
  EXPECT_EQ(later.CharacterState(), ECharacterState::Dead) << "the volume is still armed";
  ASSERT_TRUE(
      RunUntil(stage, 2, [&] { return stage.game.Dispatched("EGlobal.UILosePopUpShow") > 0; }));
  // Longer than the 1 s wait before the pop-up, so a second one would have shown by now.
  stage.Run(1.5f);
  EXPECT_EQ(stage.game.Dispatched("EGlobal.UILosePopUpShow"), 1);
}

// The first result of a stage is its only one: a dead player sliding into the
// finish does not dance or win, a dancing one in a death volume does not die.
TEST(OneResult, LaterFinishAndDeathReportsChangeNothing) {
  {
    SCOPED_TRACE("dead, then the finish");
    character_test::Stage stage(kFinish, {{"level", 3}});
    CharacterView& player = StandIn(stage.game.scene, Vec3(0, 0, 4), true);
    // The player is killed directly, without a death volume, so that it reaches the finish already
    // in the Dead state.
    player.FallDeath();
    stage.Run(0.1f);
    player.transform().SetPosition(Vec3(0, 0, 8));
    stage.Run(0.1f);
    EXPECT_EQ(player.CharacterState(), ECharacterState::Dead);
    EXPECT_EQ(stage.game.Dispatched("EGlobal.Win"), 0);
    EXPECT_EQ(stage.game.settings().GetInt("level", -1), 3);
    // The win pop-up comes 2 s after a win, so 2.5 s is enough to show that none is pending.
    stage.Run(2.5f);
    EXPECT_EQ(stage.game.Dispatched("EGlobal.UIWinPopUpShow"), 0);
  }
  {
    SCOPED_TRACE("dancing, then a death volume");
    character_test::Stage stage(kDeath);
    CharacterView& player = StandIn(stage.game.scene, Vec3(0, 0, 4), true);
    player.Dance();
    stage.Run(0.1f);
    player.transform().SetPosition(Vec3(0, 0, 8));
    stage.Run(0.1f);
    EXPECT_EQ(player.CharacterState(), ECharacterState::Dance);
    EXPECT_EQ(stage.game.Dispatched("EGlobal.Lose"), 0);
    EXPECT_TRUE(stage.Effects("Death_poof_FX").empty());
  }
}

// The waits before the pop-ups are game time: at half speed they take twice as
// long in real time.
TEST(ResultCommands, RecordTheResultAndShowThePopUpAfterTheirWait) {
  struct Case {
    EGlobal key;
    const char* analytics;
    engine::HapticKind haptic;
    int32_t levelAfter;
    const char* popUp;
    float seconds;
  };
  // Both rows start from a stored 2 and so report level 3; only the win raises the count, to 3.
  const Case cases[] = {
      {EGlobal::Win, "complete 3", engine::HapticKind::Success, 3, "EGlobal.UIWinPopUpShow", 2},
      {EGlobal::Lose, "failed 3", engine::HapticKind::Failure, 2, "EGlobal.UILosePopUpShow", 1},
  };
  for (const Case& c : cases) {
    character_test::Stage stage("", {{"level", 2}});
    Reports reports(stage.game.scene);
    stage.game.scene.time().SetTimeScale(0.5f);
    stage.game.dispatcher().Dispatch(c.key);
    EXPECT_EQ(reports.analytics, (std::vector<std::string>{c.analytics})) << c.popUp;
    EXPECT_EQ(reports.haptics, (std::vector<engine::HapticKind>{c.haptic})) << c.popUp;
    EXPECT_EQ(stage.game.settings().GetInt("level", -1), c.levelAfter) << c.popUp;
    // At half speed the 2 s wait takes 4 s or 400 real frames, and the 1 s wait 200. The win is
    // checked at frames 397 and 403, the loss at 197 and 203, so a wait counted in real time, due
    // at frame 200 or 100, would fail the first check.
    const int frames = static_cast<int>(c.seconds / 0.5f / 0.01f);  // real frames of 0.01 s
    stage.game.Tick(frames - 3, 0.01f);
    EXPECT_EQ(stage.game.Dispatched(c.popUp), 0) << c.popUp << " too early";
    stage.game.Tick(6, 0.01f);
    EXPECT_EQ(stage.game.Dispatched(c.popUp), 1) << c.popUp;
  }
}

TEST(ResultCommands, AWinWithNoStoredCountReportsTheFirstLevel) {
  character_test::Stage stage;
  Reports reports(stage.game.scene);
  // The stage load has already stored a count, so the key is removed to make the command itself
  // deal with a missing one, which it treats as 0.
  stage.game.settings().DeleteKey("level");
  stage.game.dispatcher().Dispatch(EGlobal::Win);
  EXPECT_EQ(reports.analytics, (std::vector<std::string>{"complete 1"}));
  EXPECT_EQ(stage.game.settings().GetInt("level", -1), 1);
}

}  // namespace
