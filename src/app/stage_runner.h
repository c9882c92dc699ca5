// Plays stage after stage for the bot: watches each stage's result and, once
// the result pop-up is on the screen, taps its button through engine::Input
// the way a player's finger would (a landing and a lift over the button's
// middle), so the button does the rest and the next stage loads. It presses
// nothing else; the stage is played by whoever makes the touches.
//
// A stage starts when its level template is loaded and ends with the first
// Win or Lose after that. A stage that reaches no result within the limits
// ends the run as timed out; so does a pop-up or a next stage that never
// comes, or a button that a few taps do not press (an error line says
// which). Build it before the start scene wakes, so the first stage is seen
// too; it must go before the scene.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/e_global.h"
#include "platform/input/input.h"
#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

class StageRunner {
 public:
  struct Settings {
    /// Stages to play; the run is finished after that many results. 0: no end.
    int stages = 0;
    /// Longest a stage may take from its load to its pop-up, seconds of game time.
    double stageSecondsLimit = 240;
    /// Longest a stage may take in frames (game time can crawl when slowed).
    int64_t stageFramesLimit = 60 * 60 * 20;
  };

  enum class Outcome { Won, Lost, TimedOut };
  struct StageResult {
    /// The level number shown to the player (levels won before it + 1).
    int32_t number = 0;
    /// The level template, "Level_1F".
    std::string levelTemplate;
    Outcome outcome = Outcome::TimedOut;
    /// Game time from the stage's load to its result (to the limit when timed out).
    double seconds = 0;
  };

  explicit StageRunner(engine::Scene& scene) : StageRunner(scene, Settings()) {}
  StageRunner(engine::Scene& scene, Settings settings);
  ~StageRunner();
  StageRunner(const StageRunner&) = delete;
  StageRunner& operator=(const StageRunner&) = delete;

  /// Called with each result as it comes.
  std::function<void(const StageResult&)> onStageEnd;

  const std::vector<StageResult>& results() const { return results_; }
  /// All stages played, or one timed out.
  bool finished() const { return finished_; }
  /// Every stage played and won.
  bool allWon() const;

  static const char* OutcomeName(Outcome outcome);
  /// One line for a stage: "level 3  Level_3F  won  41.30 s".
  static std::string Describe(const StageResult& result);

  /// Runs before the bot, so a new stage is in place when the bot looks.
  static constexpr int kHookOrder = engine::Input::kPollOrder - 20;

 private:
  enum class Phase { WaitingForStage, Playing, WaitingForPopUp, PressPopUp };

  /// Taps on a pop-up button before the run gives up on it.
  static constexpr int kMaxTaps = 5;
  /// Polls a tap takes: the landing, the lift, and a frame for the click.
  static constexpr int kTapPolls = 3;

  void Observe(const engine::ioc::EventRecord& record);
  void Step();
  /// Taps the shown pop-up's button; false when the run cannot go on.
  bool PressPopUp();
  void End(Outcome outcome);
  void RestartClock();

  engine::Scene& scene_;
  Settings settings_;
  int observerId_ = 0;
  int hookId_ = 0;
  Phase phase_ = Phase::WaitingForStage;
  StageResult current_;
  double stageStart_ = 0;
  int64_t stageStartFrame_ = 0;
  EGlobal popUpKey_ = EGlobal::None;  // the show key of the pop-up to press
  int taps_ = 0;                      // taps on the pop-up shown now
  int64_t tapDoneAtPoll_ = 0;         // the poll from which the last tap has had its effect
  std::vector<StageResult> results_;
  bool finished_ = false;
};
