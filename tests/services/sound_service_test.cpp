// The game's sound against the game's own moments: a bot run and scripted
// failures, each sound checked at the frames of the moment it belongs to;
// the switch, its setting and the slow clock.
#include "services/sound_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/stage_runner.h"
#include "app/swipe_bot.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/settings/settings.h"
#include "support/game_fixture.h"
#include "ui/ui_sound_toggle.h"

namespace {

using Frames = std::vector<int64_t>;

/// A whole game with sound on a recording device, and a journal of what was
/// heard and of the moments it should follow, by frame.
struct SoundGame {
  // The stored values reach the settings before the sound service is built at the end of this
  // constructor, which is how a test can begin with the sound already switched off.
  explicit SoundGame(std::map<std::string, int32_t> stored = {}, bool muteThisRun = false)
      : game(game_test::RepoAssets(), std::move(stored)) {
    engine::Scene& scene = game.scene;
    auto made = std::make_unique<engine::RecordingAudioDevice>();
    // The audio module takes ownership below; this plain pointer stays good for as long as the
    // module keeps the device.
    device = made.get();
    scene.Module<engine::Audio>().SetDevice(std::move(made));
    // names, pitches and timeScales grow together, so one index describes the same sound in all
    // three; heard holds the same sounds grouped by name.
    scene.Module<engine::Audio>().AddObserver(
        [this](std::string_view name, const engine::PlayParams& params) {
          const int64_t frame = game.scene.time().frameCount();
          heard[std::string(name)].push_back(frame);
          timeScales.push_back(game.scene.time().timeScale());
          names.push_back(std::string(name));
          pitches.push_back(params.pitch);
        });
    // order and orderFrames also run in step. They keep the sequence across different keys, which
    // the lists in moments lose and SwingEnds needs.
    scene.Module<engine::ioc::DispatchObservers>().Add([this](const engine::ioc::EventRecord& r) {
      const std::string key =
          engine::ioc::KeyName(r.key(), game.scene.Module<engine::TypeRegistry>());
      moments[key].push_back(game.scene.time().frameCount());
      order.push_back(key);
      orderFrames.push_back(game.scene.time().frameCount());
    });
    // The "event " prefix keeps animation events apart from dispatched keys in the shared map, as
    // in "event OnWhip".
    scene.Module<engine::Animators>().AddEventObserver(
        [this](engine::Animator&, const std::string& function) {
          moments["event " + function].push_back(game.scene.time().frameCount());
        });
    // Last, so the observers above hear the music start.
    scene.SetModule(std::make_unique<SoundService>(scene, muteThisRun));
  }

  SoundService& sound() { return *game.scene.FindModule<SoundService>(); }
  // A sound never heard gives an empty list; using find adds no entry, so the method can be const.
  Frames Heard(const std::string& name) const {
    auto it = heard.find(name);
    return it == heard.end() ? Frames() : it->second;
  }
  // Merges the frames of several keys into time order. A key that never came adds nothing, and two
  // events in the same frame stay two entries, so the result compares directly with Heard.
  Frames At(std::initializer_list<const char*> keys) const {
    Frames all;
    for (const char* key : keys) {
      auto it = moments.find(key);
      if (it != moments.end()) all.insert(all.end(), it->second.begin(), it->second.end());
    }
    std::sort(all.begin(), all.end());
    return all;
  }
  /// The frames a swing ended: the camera's return after a jump shot.
  Frames SwingEnds() const {
    Frames ends;
    bool swinging = false;
    // A key that begins with "EGlobal.Jump" and contains "CameraEnable" opens a swing, and the
    // next SecondaryCamerasDisable closes it. The flag leaves out a disable with no jump before
    // it, which would otherwise count as a landing.
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i].find("CameraEnable") != std::string::npos &&
          order[i].rfind("EGlobal.Jump", 0) == 0)
        swinging = true;
      if (order[i] == "EGlobal.SecondaryCamerasDisable" && swinging) {
        ends.push_back(orderFrames[i]);
        swinging = false;
      }
    }
    return ends;
  }
  // Null while the scene has no UIHUD. It is looked up on every call because each stage load makes
  // the display again, so a kept pointer would go stale.
  UISoundToggle* Toggle() {
    engine::GameObject* hud = game.scene.Find("UIHUD");
    if (!hud) return nullptr;
    UISoundToggle* toggle = hud->GetComponent<UISoundToggle>();
    return toggle;
  }

  game_test::TestGame game;
  engine::RecordingAudioDevice* device = nullptr;
  std::map<std::string, Frames> heard, moments;
  std::vector<std::string> names, order;
  std::vector<float> timeScales, pitches;
  Frames orderFrames;
};

/// Plays `stages` stages with the bot, pressing the pop-up buttons.
void PlayWithBot(SoundGame& g, int stages, ELevels level = ELevels::Level_1F, bool debug = false) {
  StageRunner::Settings settings;
  settings.stages = stages;
  StageRunner runner(g.game.scene, settings);
  SwipeBot bot(g.game.scene);
  // The runner can be finished before the last win pop-up has been pressed away, so ticking goes
  // on afterwards until one hide per stage was dispatched. The limit of 200 frames keeps a pop-up
  // that never comes from hanging the test.
  g.game.Start(debug, level);
  while (!runner.finished()) g.game.Tick();
  // Let the last pop-up come and its button be pressed.
  for (int i = 0; i < 200 && g.game.Dispatched("EGlobal.UIWinPopUpHide") < stages; ++i)
    g.game.Tick();
  // A failed ASSERT returns from this helper only; the calling test carries on with its own
  // checks.
  ASSERT_TRUE(runner.allWon());
}

/// Plays scripted swipes: {frame, direction}.
void PlayScript(SoundGame& g, ELevels level,
                const std::vector<std::pair<int, engine::SwipeDirection>>& swipes, int frames) {
  g.game.Start(true, level);
  auto& input = g.game.scene.Module<engine::Input>();
  // Frames count from 0 at the first tick after Start. A swipe is queued just before the tick of
  // its own frame, so an entry at 117 is there for the 118th tick.
  for (int frame = 0; frame < frames; ++frame) {
    for (const auto& [at, direction] : swipes)
      if (at == frame) input.QueueSwipe(0, direction);
    g.game.Tick();
  }
}

TEST(SoundService, EveryMomentOfABotRunIsHeardAtItsFrame) {
  SoundGame g;
  PlayWithBot(g, 2);  // the first two levels: tutorials, swings, a slide, two wins
  EXPECT_EQ(g.Heard("notnow"), Frames{}) << "every swipe of the bot is acted on";
  struct Row {
    const char* sound;
    Frames expected;
  };
  const Row rows[] = {
      {"crack", g.At({"event OnWhip"})},
      {"swoosh", g.At({"EGlobal.JumpForwardCameraEnable", "EGlobal.JumpLeftCameraEnable",
                       "EGlobal.JumpRightCameraEnable"})},
      {"land", g.SwingEnds()},
      {"slide", g.At({"EGlobal.SwipeDown"})},
      {"chest", g.At({"EGlobal.Win"})},
      {"confetti", g.At({"EGlobal.Win"})},
      {"win", g.At({"EGlobal.UIWinPopUpShow"})},
      {"button", g.At({"EGlobal.UIWinPopUpHide"})},
      {"hint", g.At({"EGlobal.StageLoad", "EGlobal.UISwipeUpTutorialShow",
                     "EGlobal.UISwipeDownTutorialShow", "EGlobal.UISwipeLeftTutorialShow",
                     "EGlobal.UISwipeRightTutorialShow"})},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(row.expected.empty()) << row.sound << ": the run should have this moment";
    EXPECT_EQ(g.Heard(row.sound), row.expected) << row.sound;
  }
  // The catch: 0.1 s of game time after each throw that swings (the rope's
  // end reaching the anchor), none for the opening throw that hits nothing.
  const Frames cracks = g.Heard("crack"), catches = g.Heard("catch");
  ASSERT_EQ(catches.size(), g.Heard("swoosh").size());
  for (int64_t c : catches) {
    auto before = std::upper_bound(cracks.begin(), cracks.end(), c);
    ASSERT_NE(before, cracks.begin());
    EXPECT_GE(c - *(before - 1), 5) << "catch at frame " << c;
    EXPECT_LE(c - *(before - 1), 7) << "catch at frame " << c;
  }
  EXPECT_TRUE(g.Heard("wall").empty());
  EXPECT_TRUE(g.Heard("fall").empty());
  EXPECT_TRUE(g.Heard("lose").empty());
  EXPECT_EQ(g.Heard("music"), Frames{0}) << "one music loop from the start";
}

TEST(SoundService, ScriptedFailuresSoundTheirDeathAndTheLoseSting) {
  using engine::SwipeDirection;
  struct Case {
    const char* name;
    std::vector<std::pair<int, SwipeDirection>> swipes;
    const char* death;
  };
  // Only the opening swipe: the runner falls into the first gap. All but
  // the swipe down before the slide tunnel: it runs into the tunnel's wall.
  const Case cases[] = {
      {"fall", {{0, SwipeDirection::Up}}, "fall"},
      {"wall",
       {{0, SwipeDirection::Up},
        {117, SwipeDirection::Up},
        {344, SwipeDirection::Left},
        {557, SwipeDirection::Up},
        {774, SwipeDirection::Right}},
       "wall"},
  };
  for (const Case& c : cases) {
    // A new game for each case, so the journals and the frame count start afresh.
    SoundGame g;
    PlayScript(g, ELevels::Level_3F, c.swipes, 1200);
    const Frames loss = g.At({"EGlobal.Lose"});
    ASSERT_EQ(loss.size(), 1u) << c.name;
    // The death sounds on the very frame of the loss, while the lose sting waits for its pop-up.
    EXPECT_EQ(g.Heard(c.death), loss) << c.name;
    EXPECT_TRUE(g.Heard(std::string(c.death) == "wall" ? "fall" : "wall").empty()) << c.name;
    EXPECT_EQ(g.Heard("lose"), g.At({"EGlobal.UILosePopUpShow"})) << c.name;
    EXPECT_EQ(g.Heard("lose").size(), 1u) << c.name;
    EXPECT_TRUE(g.Heard("win").empty()) << c.name;
  }
}

// A swipe during the opening whip's miss is too early: heard as "not now",
// at its frame (the bot's swipes, each acted on, never are: see above).
TEST(SoundService, ASwipeTheCharacterIsTooBusyForIsHeardAsNotNow) {
  SoundGame g;
  PlayScript(g, ELevels::Level_3F,
             {{0, engine::SwipeDirection::Up}, {6, engine::SwipeDirection::Left}}, 60);
  ASSERT_EQ(g.At({"EGlobal.SwipeLeft"}).size(), 1u);
  EXPECT_EQ(g.Heard("notnow"), g.At({"EGlobal.SwipeLeft"}));
}

TEST(SoundService, TheMusicDucksUnderAStingAndComesBack) {
  SoundGame g;
  // 300 frames end while the lose sting is still playing, which the ducked volume below depends
  // on.
  PlayScript(g, ELevels::Level_3F, {{0, engine::SwipeDirection::Up}}, 300);
  // The music starts as the service is built, before the game itself does, so it is the first
  // entry on the device.
  const engine::VoiceId music = g.device->played()[0].voice;
  ASSERT_TRUE(g.device->played()[0].loop);
  ASSERT_EQ(g.Heard("lose").size(), 1u);
  EXPECT_FLOAT_EQ(g.device->Current(music)->volume, SoundService::kMusicDuckedVolume);
  g.game.Tick(120);  // the sting is over
  EXPECT_FLOAT_EQ(g.device->Current(music)->volume, SoundService::kMusicVolume);
}

TEST(SoundService, TheSlowClockLowersWhatMovesAndLeavesTheInterfaceAlone) {
  EXPECT_FLOAT_EQ(SoundService::ClockPitch(1), 1);
  EXPECT_FLOAT_EQ(SoundService::ClockPitch(0), SoundService::kSlowestClockPitch);
  EXPECT_NEAR(SoundService::ClockPitch(0.01f), 0.505f, 1e-4);
  EXPECT_FLOAT_EQ(SoundService::ClockPitch(4), 1);

  // The first level's tutorial slows the clock to 1 % until the swipe; the
  // throw that answers it comes while the clock is still on its way back.
  SoundGame g;
  PlayWithBot(g, 1);
  bool slowCrack = false;
  for (size_t i = 0; i < g.names.size(); ++i) {
    const std::string& name = g.names[i];
    const float clock = SoundService::ClockPitch(g.timeScales[i]);
    if (name == "crack" || name == "land" || name == "chest") {
      EXPECT_FLOAT_EQ(g.pitches[i], clock) << name << " at time scale " << g.timeScales[i];
      slowCrack = slowCrack || (name == "crack" && g.timeScales[i] < 1 && g.pitches[i] < 1);
    }
    if (name == "hint" || name == "button" || name == "win" || name == "music") {
      EXPECT_FLOAT_EQ(g.pitches[i], 1) << name << " at time scale " << g.timeScales[i];
    }
  }
  EXPECT_TRUE(slowCrack) << "a throw heard lower under the slowed clock";
}

TEST(SoundService, ASwooshStillPlayingFollowsTheClockDownAndBackUp) {
  SoundGame g;
  g.game.Start(true, ELevels::Level_3F);
  StageRunner runner(g.game.scene);
  SwipeBot bot(g.game.scene);
  while (g.Heard("swoosh").empty() && g.game.scene.time().frameCount() < 600) g.game.Tick();
  // The loop above gives up at frame 600, so a run without a swoosh ends here instead of ticking
  // for ever.
  ASSERT_EQ(g.Heard("swoosh").size(), 1u);
  // Read before any further tick, while the swoosh is still the newest voice on the device.
  const engine::VoiceId swoosh = g.device->played().back().voice;
  g.game.Tick(3);
  const float normal = g.device->Current(swoosh)->pitch;
  g.game.scene.time().SetTimeScale(0.2f);
  g.game.Tick(3);
  const float slow = g.device->Current(swoosh)->pitch;
  // The swoosh has a moving pitch of its own between kSwooshPitchMin and kSwooshPitchMax, so
  // ratios are checked and not exact values: down by more than a quarter, then up again by a
  // factor of more than 1 / 0.7, about 1.43.
  EXPECT_LT(slow, normal * 0.75f);
  g.game.scene.time().SetTimeScale(1);
  g.game.Tick(3);
  EXPECT_GT(g.device->Current(swoosh)->pitch, slow / 0.7f);
  for (float p : {normal, slow}) {
    EXPECT_GE(p, SoundService::kSwooshPitchMin * SoundService::ClockPitch(0.2f) - 1e-4f);
    EXPECT_LE(p, SoundService::kSwooshPitchMax + 1e-4f);
  }
}

TEST(SoundService, TheSwitchSilencesEverythingAndIsKeptAcrossARestart) {
  std::map<std::string, int32_t> stored;
  {
    SoundGame g;
    g.game.Start();
    g.game.Tick(2);
    ASSERT_NE(g.Toggle(), nullptr);
    EXPECT_TRUE(g.sound().audible());
    EXPECT_FALSE(g.game.settings().HasKey(SoundService::SOUNDKEY)) << "absent means on";
    g.Toggle()->button->Click();
    EXPECT_FALSE(g.sound().audible());
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(g.game.settings().GetInt(SoundService::SOUNDKEY, -1), 0);
    for (const auto& played : g.device->played())
      EXPECT_FALSE(g.device->IsPlaying(played.voice)) << "every voice stopped, the music too";
    EXPECT_FALSE(g.Toggle()->onIcon->activeSelf());
    EXPECT_TRUE(g.Toggle()->offIcon->activeSelf());
    // Copied out before the block ends, because the store goes with its game; the second game
    // starts from this copy.
    stored = g.game.settingsStore->stored();
  }
  // The next start: silent from the first frame through a whole stage.
  SoundGame g(stored);
  PlayWithBot(g, 1, ELevels::Level_3F, true);
  // Checked at the device and at the observer: a silenced sound is not played at all, as opposed
  // to being played at volume 0.
  EXPECT_TRUE(g.device->played().empty());
  EXPECT_TRUE(g.names.empty());
  ASSERT_NE(g.Toggle(), nullptr);
  EXPECT_TRUE(g.Toggle()->offIcon->activeSelf()) << "the new stage's HUD shows it off";

  // Switched on again: stored, the music back, and a blip to say so.
  g.Toggle()->button->Click();
  EXPECT_EQ(g.game.settings().GetInt(SoundService::SOUNDKEY, -1), 1);
  // names was empty until the click, so the exact list also proves the order: music first, then
  // the button's blip.
  EXPECT_EQ(g.names, (std::vector<std::string>{"music", "button"}));
  EXPECT_TRUE(g.Toggle()->onIcon->activeSelf());
}

TEST(SoundService, AFingerTapOnTheSpeakerSwitchesTheSoundWithoutStartingTheRun) {
  SoundGame g;
  g.game.Start();
  g.game.Tick(2);
  ASSERT_NE(g.Toggle(), nullptr);
  const auto placed =
      g.game.scene.Module<engine::Ui>().PlacementOf(g.Toggle()->button->gameObject());
  ASSERT_TRUE(placed && placed->visible);
  const engine::Rect r = placed->screenRect;
  const engine::Vec2 middle(r.x + r.width / 2, r.y + r.height / 2);
  auto& input = g.game.scene.Module<engine::Input>();
  // The finger lifts on the point where it came down, so there is no travel that could be taken
  // for a swipe.
  input.Queue(0, {0, engine::TouchPhase::Began, middle});
  input.Queue(1, {0, engine::TouchPhase::Ended, middle});
  g.game.Tick(4);
  EXPECT_EQ(g.game.settings().GetInt(SoundService::SOUNDKEY, -1), 0);
  EXPECT_EQ(g.game.Dispatched("EGlobal.Start"), 0) << "a tap on the switch is no swipe";
}

TEST(SoundService, AMutedRunIsSilentAndStoresNothing) {
  SoundGame g({}, /*muteThisRun=*/true);
  PlayWithBot(g, 1, ELevels::Level_3F, true);
  EXPECT_TRUE(g.device->played().empty());
  EXPECT_FALSE(g.game.settings().HasKey(SoundService::SOUNDKEY));
  // The two answers differ on purpose: audible() includes the mute for this run, SoundOn() reports
  // only the stored switch.
  EXPECT_FALSE(g.sound().audible());
  EXPECT_TRUE(g.sound().SoundOn()) << "the stored switch is untouched";
}

}  // namespace
