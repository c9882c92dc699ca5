// The controller is a set of dispatcher listeners whose presence is its
// state: waiting (only SwipeUp -> InitInputs), running (the four swipe
// actions) and gated (some of them). The dispatcher keeps every listener
// once and calls only the listeners that were in place when a dispatch
// began, so the SwipeUp that runs InitInputs is not also a WhipUp, and the
// enable and disable operations may be repeated in any order.
//
// A controller on an object without a CharacterView (bad content, or a test
// body) logs it once at registration; its swipe actions then only report the
// tutorial step.
#include "input/player_controller_view.h"

#include "character/character_view.h"
#include "character/e_character_state.h"
#include "character/e_rope_wrap_direction.h"
#include "core/e_global.h"
#include "core/e_input.h"
#include "core/ianalytics_service.h"
#include "core/ihaptics_service.h"
#include "platform/haptics/haptics.h"

void PlayerControllerView::OnRegister() {
  characterView = engine::Ref<CharacterView>(GetComponent<CharacterView>());
  if (engine::Transform* puff = transform().Find(kNotNowName))
    notNowParticles = puff->gameObject().GetComponent<engine::ParticleSystem>();
  if (dispatcher) {
    engine::ioc::Dispatcher& d = *dispatcher;
    listeners.Add(d, EGlobal::SwipeUp, this, &PlayerControllerView::InitInputs);
    listeners.Add(d, EInput::PlayerInputEnable, this, &PlayerControllerView::InputEnable);
    listeners.Add(d, EInput::PlayerInputDisable, this, &PlayerControllerView::InputDisable);
    listeners.Add(d, EInput::PlayerInputSwipUpEnable, this,
                  &PlayerControllerView::InputEnableSwipeUp);
    listeners.Add(d, EInput::PlayerInputSwipDownEnable, this,
                  &PlayerControllerView::InputEnableSwipeDown);
    listeners.Add(d, EInput::PlayerInputSwipLeftEnable, this,
                  &PlayerControllerView::InputEnableSwipeLeft);
    listeners.Add(d, EInput::PlayerInputSwipRightEnable, this,
                  &PlayerControllerView::InputEnableSwipeRight);
  }
  if (!characterView) {
    scene().log().Error("PlayerControllerView on '" + gameObject().name() +
                        "': no CharacterView on the same object; swipes move nothing");
    return;
  }
  // The hooks hold a checked handle: a controller removed before its
  // character leaves hooks that do nothing.
  const engine::Ref<PlayerControllerView> self(this);
  auto hook = [self](void (PlayerControllerView::*method)()) {
    return [self, method] {
      if (PlayerControllerView* controller = self.Get()) (controller->*method)();
    };
  };
  characterView->InitController(
      hook(&PlayerControllerView::OnWhip), hook(&PlayerControllerView::OnSlide),
      hook(&PlayerControllerView::OnLand), hook(&PlayerControllerView::OnSlideCamera));
}

void PlayerControllerView::InitInputs() {
  // A runner that fell before the first swipe has its result: the level
  // cannot start after it failed.
  if (characterView && characterView->HasFinished()) return;
  if (analyticsService) analyticsService->LevelStartEvent();
  if (!dispatcher) return;
  listeners.Remove(EGlobal::SwipeUp, this, &PlayerControllerView::InitInputs);
  InputEnable();
  dispatcher->Dispatch(EGlobal::Start);
}

PlayerControllerView::Readiness PlayerControllerView::CharacterReadiness() const {
  const CharacterView* character = characterView.Get();
  if (!character) return Readiness::Ready;
  switch (character->CharacterState()) {
    case ECharacterState::Run:
      return Readiness::Ready;
    case ECharacterState::Jump:
      return Readiness::Swinging;
    case ECharacterState::Dead:
    case ECharacterState::Dance:
      return Readiness::Finished;
    default:
      return Readiness::Busy;
  }
}

void PlayerControllerView::InputEnable() {
  InputEnableSwipeUp();
  InputEnableSwipeDown();
  InputEnableSwipeLeft();
  InputEnableSwipeRight();
}

void PlayerControllerView::InputDisable() {
  listeners.Remove(EGlobal::SwipeUp, this, &PlayerControllerView::WhipUp);
  listeners.Remove(EGlobal::SwipeDown, this, &PlayerControllerView::Slide);
  listeners.Remove(EGlobal::SwipeLeft, this, &PlayerControllerView::WhipLeft);
  listeners.Remove(EGlobal::SwipeRight, this, &PlayerControllerView::WhipRight);
}

void PlayerControllerView::InputEnableSwipeUp() {
  if (dispatcher) listeners.Add(*dispatcher, EGlobal::SwipeUp, this, &PlayerControllerView::WhipUp);
}

void PlayerControllerView::InputEnableSwipeDown() {
  if (dispatcher)
    listeners.Add(*dispatcher, EGlobal::SwipeDown, this, &PlayerControllerView::Slide);
}

void PlayerControllerView::InputEnableSwipeLeft() {
  if (dispatcher)
    listeners.Add(*dispatcher, EGlobal::SwipeLeft, this, &PlayerControllerView::WhipLeft);
}

void PlayerControllerView::InputEnableSwipeRight() {
  if (dispatcher)
    listeners.Add(*dispatcher, EGlobal::SwipeRight, this, &PlayerControllerView::WhipRight);
}

void PlayerControllerView::WhipUp() {
  NotNowIfBusy();
  if (characterView) characterView->Whip(ERopeWrapDirection::Up);
  StepPassed();
}

void PlayerControllerView::WhipLeft() {
  NotNowIfBusy();
  if (characterView) characterView->Whip(ERopeWrapDirection::Left);
  StepPassed();
}

void PlayerControllerView::WhipRight() {
  NotNowIfBusy();
  if (characterView) characterView->Whip(ERopeWrapDirection::Right);
  StepPassed();
}

void PlayerControllerView::Slide() {
  NotNowIfBusy();
  if (characterView) characterView->Slide();
  StepPassed();
}

void PlayerControllerView::OnWhip() {
  MediumHaptic();
}

void PlayerControllerView::OnSlide() {
  MediumHaptic();
}

void PlayerControllerView::OnLand() {
  MediumHaptic();
}

void PlayerControllerView::OnSlideCamera() {
  if (dispatcher) dispatcher->Dispatch(EGlobal::PlayerSlide);
}

void PlayerControllerView::StepPassed() {
  if (dispatcher) dispatcher->Dispatch(EGlobal::TutorialStepPass);
}

void PlayerControllerView::NotNowIfBusy() {
  const CharacterView* character = characterView.Get();
  if (!character) return;
  const ECharacterState state = character->CharacterState();
  if (state != ECharacterState::Whip && state != ECharacterState::Jump) return;
  ++notNowCount_;
  if (engine::ParticleSystem* puff = notNowParticles.Get()) puff->Play();
}

void PlayerControllerView::MediumHaptic() {
  if (hapticsService) hapticsService->Haptic(engine::HapticKind::MediumImpact);
}
