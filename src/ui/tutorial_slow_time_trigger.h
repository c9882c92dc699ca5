// A trigger volume that makes a tutorial step: when the player's body (one
// carrying a PlayerControllerView) enters it, the game clock slows to
// kSlowTimeScale and its hint is shown; the next swiped action the player
// controller hands to the character (EGlobal::TutorialStepPass) or a loss
// brings the clock back.
//
// The hint asks for a swipe only when a swipe can act. A runner that enters
// in the middle of a missed whip or a slide cannot act yet: the step waits,
// and begins in the first physics step in which the runner runs again (its
// earlier swipe passed no step, since the step was not yet listening). A
// runner that enters already swinging has made its throw: the step is
// spent without slowing anything; so is one that enters dead or dancing.
//
// States: armed (collider on, listening for a loss), waiting (entered by a
// runner that cannot act yet: collider off), slowed (the step begun:
// listening for the step pass and a loss), restored (after the step pass, a
// loss while waiting, or a spent step: listening for a loss only). A loss in
// any state runs the restore, which leaves normal speed as it is.
//
// The time scale and the physics step length are tweened together over
// kTweenSeconds of game time (the default ease), each from its value at that
// moment, so the number of physics steps per real second stays the same.
// The tweens are not kept: the later one wins. They run on the clock they
// change, so the slow-down and the return take longer than kTweenSeconds of
// real time. The end of its world (EGlobal::WorldDestroy, on a restart, Next
// or Retry) and its own destruction put the time scale to 1 and the step
// length to fixedDeltaTimeStart at once and end its tweens: the next stage,
// built in the same frame as the old one goes, finds the normal clock.
#pragma once

#include "core/e_global.h"
#include "platform/ioc/ioc.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class PlayerControllerView;

class TutorialSlowTimeTrigger : public engine::Component {
 public:
  /// Time scale of a tutorial step (a fraction of normal speed).
  static constexpr float kSlowTimeScale = 0.01f;
  /// Length of the slow-down and of the return, seconds of game time.
  static constexpr float kTweenSeconds = 0.5f;

  /// Its own trigger collider, taken from its object on the first frame.
  engine::Ref<engine::Collider> coll;
  /// The physics step length when the trigger was created, seconds of game time.
  float fixedDeltaTimeStart = 0.02f;
  /// Set in the template: sent on entry, a hint's show event.
  EGlobal eventOnTrgger = EGlobal::None;

  /// The restore: on EGlobal::TutorialStepPass while slowed, and on EGlobal::Lose.
  void TutorialStepPass();

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDestroy() override;

 private:
  enum class State { Armed, Waiting, Slowed, Restored };

  /// Slows the clock, listens for the step pass and shows the hint.
  void BeginStep();
  /// Normal speed and the saved step length, now.
  void RestoreAtOnce();
  void TweenTime(float timeScale, float fixedDeltaTime);

  engine::ioc::Injected<engine::ioc::Dispatcher> dispatcher_;  // where it listens
  engine::ioc::Listeners listeners_;
  State state_ = State::Armed;
  engine::Ref<PlayerControllerView> waitingFor_;  // the runner a waiting step waits for
};
