/*
 * Keeps a sliding character down for the length of the volume and switches the slide shot for the
 * player. Entry stores the player's mark, which both the PlayerSlide listener and the exit use to
 * decide whether camera events are due.
 */
#include "character/course/slide_trigger_view.h"

#include "character/character_view.h"
#include "core/e_global.h"
#include "core/player_mark_view.h"

void SlideTriggerView::OnRegister() {
  if (dispatcher)
    listeners.Add(*dispatcher, EGlobal::PlayerSlide, this, &SlideTriggerView::OnPlayerSlide);
}

void SlideTriggerView::OnPlayerSlide() {
  if (playerController && dispatcher) dispatcher->Dispatch(EGlobal::SlideCameraEnable);
}

void SlideTriggerView::OnTriggerEnter(engine::Collider& other) {
  CharacterView* character = other.gameObject().GetComponent<CharacterView>();
  if (!character) return;
  playerController = other.gameObject().GetComponent<PlayerMarkView>();
  // The mark is stored before this test, so a player who runs in and slides later still gets the
  // shot through PlayerSlide.
  if (character->CharacterState() != ECharacterState::Slide) return;
  OnPlayerSlide();
  character->SetCantStand();
}

void SlideTriggerView::OnTriggerExit(engine::Collider& other) {
  CharacterView* character = other.gameObject().GetComponent<CharacterView>();
  if (!character) return;
  character->SetCanStand();
  if (character->CharacterState() != ECharacterState::Slide) return;
  if (playerController && dispatcher) dispatcher->Dispatch(EGlobal::SecondaryCamerasDisable);
  character->Run();
  playerController = nullptr;
}
