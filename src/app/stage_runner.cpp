// The runner follows a stage through the dispatches it makes: the level
// template's load starts it (LevelCurrentGetCommand has stored the count of
// levels won by then, and its number is the one the HUD shows for that count),
// the first Win or Lose gives its result, the pop-up show key says the
// result screen is coming. The show key is reported at the start of its own
// dispatch, before the pop-up exists, so the button is looked for from the
// next frame on, in the pop-up the show key names.
//
// A tap is queued before the frame's touch poll: the finger lands this
// frame and lifts the next, and the interface clicks on the lift. The next
// stage's level load, inside the click, ends the pressing. Should the
// pop-up still be there once a tap has had its time (a finger of someone
// else's in the way, say), it is tapped again, a few times at most.
#include "app/stage_runner.h"

#include <cstdio>
#include <string_view>

#include "core/level_count.h"
#include "core/prefab_load_model.h"
#include "level/level_load_command.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "ui/ui_lose_pop_up_hide_command.h"
#include "ui/ui_lose_pop_up_view.h"
#include "ui/ui_win_pop_up_hide_command.h"
#include "ui/ui_win_pop_up_view.h"

StageRunner::StageRunner(engine::Scene& scene, Settings settings)
    : scene_(scene), settings_(settings) {
  observerId_ = scene.Module<engine::ioc::DispatchObservers>().Add(
      [this](const engine::ioc::EventRecord& record) { Observe(record); });
  hookId_ = scene.AddFrameHook(
      engine::FramePhase::Input, [this] { Step(); }, kHookOrder);
  RestartClock();
}

StageRunner::~StageRunner() {
  if (auto* observers = scene_.FindModule<engine::ioc::DispatchObservers>())
    observers->Remove(observerId_);
  scene_.RemoveFrameHook(hookId_);
}

bool StageRunner::allWon() const {
  if (settings_.stages <= 0 || static_cast<int>(results_.size()) != settings_.stages) return false;
  for (const StageResult& r : results_)
    if (r.outcome != Outcome::Won) return false;
  return true;
}

const char* StageRunner::OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Won:
      return "won";
    case Outcome::Lost:
      return "lost";
    case Outcome::TimedOut:
      return "timed out";
  }
  return "?";
}

std::string StageRunner::Describe(const StageResult& result) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s", result.seconds);
  return "level " + std::to_string(result.number) + "  " + result.levelTemplate + "  " +
         OutcomeName(result.outcome) + "  " + seconds;
}

void StageRunner::Observe(const engine::ioc::EventRecord& record) {
  if (finished_) return;
  if (record.key() == EGlobal::PrefabLoad) {
    const auto* model = std::any_cast<PrefabLoadModel>(&record.payload());
    constexpr std::string_view levelPath = LevelLoadCommand::LEVELPATH;
    if (!model || model->Path().rfind(levelPath, 0) != 0) return;
    current_ = StageResult();
    current_.levelTemplate = model->Path().substr(levelPath.size());
    const auto* settings = scene_.FindModule<engine::Settings>();
    // Read as the HUD reads it: a bad count plays as 0, the top one stays the top.
    current_.number = level_count::Shown(settings ? level_count::Read(*settings) : 0);
    RestartClock();
    phase_ = Phase::Playing;
  } else if (phase_ == Phase::Playing &&
             (record.key() == EGlobal::Win || record.key() == EGlobal::Lose)) {
    End(record.key() == EGlobal::Win ? Outcome::Won : Outcome::Lost);
  } else if (phase_ == Phase::WaitingForPopUp && (record.key() == EGlobal::UIWinPopUpShow ||
                                                  record.key() == EGlobal::UILosePopUpShow)) {
    popUpKey_ = record.key() == EGlobal::UIWinPopUpShow ? EGlobal::UIWinPopUpShow
                                                        : EGlobal::UILosePopUpShow;
    taps_ = 0;
    tapDoneAtPoll_ = 0;
    phase_ = Phase::PressPopUp;
  }
}

void StageRunner::End(Outcome outcome) {
  current_.outcome = outcome;
  current_.seconds = scene_.time().time() - stageStart_;
  results_.push_back(current_);
  const bool last = settings_.stages > 0 && static_cast<int>(results_.size()) >= settings_.stages;
  if (outcome == Outcome::TimedOut || last) finished_ = true;
  phase_ = finished_ ? Phase::WaitingForStage : Phase::WaitingForPopUp;
  if (onStageEnd) onStageEnd(results_.back());
}

void StageRunner::RestartClock() {
  stageStart_ = scene_.time().time();
  stageStartFrame_ = scene_.time().frameCount();
}

void StageRunner::Step() {
  if (finished_) return;
  if (phase_ == Phase::PressPopUp && !PressPopUp()) {
    finished_ = true;
    return;
  }
  const bool tooLong = scene_.time().time() - stageStart_ > settings_.stageSecondsLimit ||
                       scene_.time().frameCount() - stageStartFrame_ > settings_.stageFramesLimit;
  if (!tooLong) return;
  if (phase_ == Phase::Playing) {
    End(Outcome::TimedOut);
  } else {
    // Nothing would ever come: no stage loaded, or a result without its pop-up.
    scene_.log().Error(
        phase_ == Phase::WaitingForPopUp
            ? "stage runner: no result pop-up within the stage's limits"
        : phase_ == Phase::PressPopUp && taps_ == 0
            ? "stage runner: no pop-up button on the screen within the stage's limits"
            : "stage runner: no stage loaded within the stage's limits");
    finished_ = true;
  }
}

bool StageRunner::PressPopUp() {
  engine::Input& input = scene_.Module<engine::Input>();
  if (input.pollCount() < tapDoneAtPoll_) return true;  // the last tap is still going on
  const bool win = popUpKey_ == EGlobal::UIWinPopUpShow;
  engine::GameObject* popUp =
      scene_.Find(win ? UIWinPopUpHideCommand::NAME : UILosePopUpHideCommand::NAME);
  if (!popUp) return true;  // not built yet; the stage limits bound the wait
  engine::Button* button = nullptr;
  if (win) {
    if (auto* view = popUp->GetComponent<UIWinPopUpView>()) button = view->nextButton.Get();
  } else if (auto* view = popUp->GetComponent<UILosePopUpView>()) {
    button = view->retryButton.Get();
  }
  const auto placed =
      button ? scene_.Module<engine::Ui>().PlacementOf(button->gameObject()) : std::nullopt;
  if (!placed || !placed->visible) return true;  // not on the screen (yet)
  if (taps_ >= kMaxTaps) {
    scene_.log().Error("stage runner: " + std::to_string(kMaxTaps) + " taps on '" +
                       button->gameObject().name() + "' did not press it");
    return false;
  }
  const engine::Rect r = placed->screenRect;
  const engine::Vec2 middle(r.x + r.width / 2, r.y + r.height / 2);
  int32_t finger = 0;
  while (input.IsDown(finger)) ++finger;
  input.Queue(0, {finger, engine::TouchPhase::Began, middle});
  input.Queue(1, {finger, engine::TouchPhase::Ended, middle});
  if (taps_ == 0) RestartClock();  // the next stage must load within the limits too
  ++taps_;
  tapDoneAtPoll_ = input.pollCount() + kTapPolls;
  return true;
}
