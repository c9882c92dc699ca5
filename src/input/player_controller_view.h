// The player controller, put on the character's object at every stage load.
// It connects the swipe events to the character and is how trigger volumes
// tell the player's body from any other (they look for this component).
//
// Until the first swipe up of the stage, swipes do nothing to the
// character; that swipe starts the run (analytics level start, then
// EGlobal::Start, whose handler makes the character's opening whip) and
// switches the four swipe actions on for later touches (a character that
// has died or danced before it, say fallen off a start over a gap, is left
// as it is and no start is reported):
//   SwipeUp -> WhipUp   SwipeLeft -> WhipLeft   SwipeRight -> WhipRight
//   SwipeDown -> Slide
// Every swiped action dispatches EGlobal::TutorialStepPass afterwards,
// whether or not the character could act on it. The EInput keys switch the
// actions on and off at any time (also before the start); repeating them is
// harmless, since the dispatcher keeps each listener once.
//
// A swipe the character cannot act on because it is busy with the rope (a
// throw under way, or the rope still out after a miss) still goes to the
// character, which ignores it, but it shows "not now": the particle system
// named kNotNowName on the character's object plays (a small puff over its
// head, which the sound service answers with its "not now" sound). Which
// swipes act is not changed by it.
//
// The character calls back: OnWhip, OnSlide and OnLand play a medium haptic,
// OnSlideCamera dispatches EGlobal::PlayerSlide (the slide volume answers it
// with the slide camera). Its listeners go with the view.
#pragma once

#include "core/player_mark_view.h"
#include "platform/particles/particles.h"
#include "platform/scene/scene.h"

class CharacterView;

class PlayerControllerView : public PlayerMarkView {
 public:
  /// What a swiped action would do to the character at this moment (read
  /// by the tutorial steps, which must not ask for a swipe that does nothing).
  enum class Readiness {
    Ready,     // running: a whip or a slide acts now
    Busy,      // not started, a missed whip or a slide: nothing acts until it ends
    Swinging,  // a throw has caught: on its way over the gap
    Finished,  // dead or dancing: the stage has its result
  };

  /// The character on the same object, looked up at registration.
  engine::Ref<CharacterView> characterView;
  /// The "not now" puff: a child of the character's object with this name.
  static constexpr const char* kNotNowName = "NotNow";
  engine::Ref<engine::ParticleSystem> notNowParticles;
  /// Swipes shown as "not now" so far.
  int notNowCount() const { return notNowCount_; }

  /// Ready when the object has no character: swipes then act on nothing anyway.
  Readiness CharacterReadiness() const;

  void OnRegister() override;
  void OnRemove() override {}

  /// The start of the run, on the first SwipeUp after registration; nothing
  /// while the character has finished (dead or dancing).
  void InitInputs();
  void InputEnable();
  void InputDisable();
  void InputEnableSwipeUp();
  void InputEnableSwipeDown();
  void InputEnableSwipeLeft();
  void InputEnableSwipeRight();

  void WhipUp();
  void WhipLeft();
  void WhipRight();
  void Slide();

  void OnWhip();
  void OnSlide();
  void OnLand();
  void OnSlideCamera();

 private:
  void StepPassed();
  void MediumHaptic();
  /// Shows "not now" when the character is too busy to act on a swipe.
  void NotNowIfBusy();

  int notNowCount_ = 0;
};
