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
// them before the reset in OnDestroy, so no leftover slow-down can reach the
// next stage.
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
    dispatcher_->AddListener(EGlobal::Lose, this, &TutorialSlowTimeTrigger::TutorialStepPass);
  }
}

void TutorialSlowTimeTrigger::OnTriggerEnter(engine::Collider& other) {
  // A report still on its way after the volume went off is not a new entry.
  if (coll && !coll->enabled()) return;
  if (!other.gameObject().GetComponent<PlayerControllerView>()) return;
  // Without a dispatcher no step pass could ever restore the clock.
  if (!dispatcher_) return;
  TweenTime(kSlowTimeScale, fixedDeltaTimeStart * kSlowTimeScale);
  dispatcher_->AddListener(EGlobal::TutorialStepPass, this,
                           &TutorialSlowTimeTrigger::TutorialStepPass);
  dispatcher_->Dispatch(eventOnTrgger);
  if (coll) coll->SetEnabled(false);
}

void TutorialSlowTimeTrigger::TutorialStepPass() {
  TweenTime(1, fixedDeltaTimeStart);
  if (dispatcher_) {
    dispatcher_->RemoveListener(EGlobal::TutorialStepPass, this,
                                &TutorialSlowTimeTrigger::TutorialStepPass);
  }
}

void TutorialSlowTimeTrigger::OnDestroy() {
  engine::Time& time = scene().time();
  time.SetTimeScale(1);
  time.SetFixedDeltaTime(fixedDeltaTimeStart);
  if (!dispatcher_) return;
  dispatcher_->RemoveListener(EGlobal::TutorialStepPass, this,
                              &TutorialSlowTimeTrigger::TutorialStepPass);
  dispatcher_->RemoveListener(EGlobal::Lose, this, &TutorialSlowTimeTrigger::TutorialStepPass);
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
