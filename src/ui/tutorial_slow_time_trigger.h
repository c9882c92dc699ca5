// A trigger volume that makes a tutorial step: when the player's body (one
// carrying a PlayerControllerView) enters it, the game clock slows to
// kSlowTimeScale and its hint is shown; the next swiped action the player
// controller hands to the character (EGlobal::TutorialStepPass) or a loss
// brings the clock back.
//
// States: armed (collider on, listening for a loss), slowed (after the
// entry: collider off, listening for the step pass and a loss), restored
// (after the step pass: listening for a loss only). A loss in any state runs
// the restore, which leaves normal speed as it is.
//
// The time scale and the physics step length are tweened together over
// kTweenSeconds of game time (the default ease), each from its value at that
// moment, so the number of physics steps per real second stays the same.
// The tweens are not kept: the later one wins. They run on the clock they
// change, so the slow-down and the return take longer than kTweenSeconds of
// real time. Destroying the trigger (with its world) puts the time scale to
// 1 and the step length to fixedDeltaTimeStart at once, and ends its tweens.
#pragma once

#include "core/e_global.h"
#include "platform/ioc/ioc.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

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
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDestroy() override;

 private:
  void TweenTime(float timeScale, float fixedDeltaTime);

  engine::ioc::Injected<engine::ioc::Dispatcher> dispatcher_;  // where it listens
};
