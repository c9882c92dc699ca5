// Slowing the game for a tutorial step.
//
// Problem: a player meeting a gap for the first time needs time to read the
// hint and swipe; the whole game (drive, swing, rope, animation) must slow
// down evenly and come back exactly to normal afterwards.
//
// Approach: two float tweens on the scene's clock, one on the time scale and
// one on the physics step length, with the same ease and length, so their
// ratio stays that of normal play and the simulation takes as many steps per
// real second as ever (only each step is shorter). Each tween starts from
// the value of the moment; tweens are updated in the order they were made,
// so when a step is passed while the slow-down is still running, the return
// (made later) writes last every frame and ends at normal speed.
//
// Every tween is tied to this trigger's object: the world's destruction ends
// them, so no leftover slow-down can reach the next stage. The reset cannot
// wait for OnDestroy at the end of the frame: a restart builds the next
// stage within the same frame, right after EGlobal::WorldDestroy, and its
// triggers save the step length they find when they are created. So the
// reset runs on EGlobal::WorldDestroy too (after its command has marked the
// world, so the old tweens write nothing more).
//
// A waiting step looks at the runner in each physics step, where the
// volumes report too: the end of a miss (the whip clip's last event, in the
// frame's animation) is seen at the next physics step, which runs before
// the swipes of its frame are read.
//
// Assumes it is the only thing that changes the clock's scale and step.
#include "ui/tutorial_slow_time_trigger.h"

#include "core/main_context_view.h"
#include "input/player_controller_view.h"
#include "platform/tween/tween.h"

void TutorialSlowTimeTrigger::Awake() {
  fixedDeltaTimeStart = scene().time().fixedDeltaTime();
}

void TutorialSlowTimeTrigger::Start() {
  coll = engine::Ref<engine::Collider>(GetComponent<engine::Collider>());
  if (!coll) {
    scene().log().Error("TutorialSlowTimeTrigger on '" + gameObject().name() + "' has no collider");
  }
  dispatcher_ = MainContextView::Dispatcher();
  if (dispatcher_) {
    listeners_.Add(*dispatcher_, EGlobal::Lose, this, &TutorialSlowTimeTrigger::TutorialStepPass);
    listeners_.Add(*dispatcher_, EGlobal::WorldDestroy, this,
                   &TutorialSlowTimeTrigger::RestoreAtOnce);
  }
}

void TutorialSlowTimeTrigger::OnTriggerEnter(engine::Collider& other) {
  // A report still on its way after the volume went off is not a new entry.
  if (state_ != State::Armed || (coll && !coll->enabled())) return;
  auto* player = other.gameObject().GetComponent<PlayerControllerView>();
  if (!player) return;
  // Without a dispatcher no step pass could ever restore the clock.
  if (!dispatcher_) return;
  switch (player->CharacterReadiness()) {
    case PlayerControllerView::Readiness::Ready:
      BeginStep();
      return;
    case PlayerControllerView::Readiness::Busy:
      waitingFor_ = player;
      state_ = State::Waiting;
      break;
    case PlayerControllerView::Readiness::Swinging:
    case PlayerControllerView::Readiness::Finished:
      state_ = State::Restored;
      break;
  }
  if (coll) coll->SetEnabled(false);
}

void TutorialSlowTimeTrigger::FixedUpdate() {
  if (state_ != State::Waiting) return;
  const PlayerControllerView* player = waitingFor_.Get();
  const auto readiness =
      player ? player->CharacterReadiness() : PlayerControllerView::Readiness::Finished;
  if (readiness == PlayerControllerView::Readiness::Ready) {
    BeginStep();
  } else if (readiness != PlayerControllerView::Readiness::Busy) {
    state_ = State::Restored;  // it caught on its own, or the stage is over
  }
}

void TutorialSlowTimeTrigger::BeginStep() {
  waitingFor_.Reset();
  state_ = State::Slowed;
  TweenTime(kSlowTimeScale, fixedDeltaTimeStart * kSlowTimeScale);
  listeners_.Add(*dispatcher_, EGlobal::TutorialStepPass, this,
                 &TutorialSlowTimeTrigger::TutorialStepPass);
  dispatcher_->Dispatch(eventOnTrgger);
  if (coll) coll->SetEnabled(false);
}

void TutorialSlowTimeTrigger::TutorialStepPass() {
  if (state_ == State::Slowed || state_ == State::Waiting) state_ = State::Restored;
  waitingFor_.Reset();
  TweenTime(1, fixedDeltaTimeStart);
  listeners_.Remove(EGlobal::TutorialStepPass, this, &TutorialSlowTimeTrigger::TutorialStepPass);
}

void TutorialSlowTimeTrigger::RestoreAtOnce() {
  engine::Time& time = scene().time();
  time.SetTimeScale(1);
  time.SetFixedDeltaTime(fixedDeltaTimeStart);
}

void TutorialSlowTimeTrigger::OnDestroy() {
  RestoreAtOnce();
  listeners_.Clear();
}

void TutorialSlowTimeTrigger::TweenTime(float timeScale, float fixedDeltaTime) {
  engine::Time* time = &scene().time();  // the scene's clock outlives every tween
  auto& tweens = scene().Module<engine::Tweens>();
  tweens
      .Float([time] { return time->timeScale(); }, [time](float v) { time->SetTimeScale(v); },
             timeScale, kTweenSeconds)
      .SetLink(gameObject());
  tweens
      .Float([time] { return time->fixedDeltaTime(); },
             [time](float v) { time->SetFixedDeltaTime(v); }, fixedDeltaTime, kTweenSeconds)
      .SetLink(gameObject());
}
