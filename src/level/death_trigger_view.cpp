#include "level/death_trigger_view.h"

#include "character/character_view.h"
#include "core/e_global.h"
#include "input/player_controller_view.h"

void DeathTriggerView::OnTriggerEnter(engine::Collider& other) {
  CharacterView* character = other.gameObject().GetComponent<CharacterView>();
  if (!character || character->CharacterState() == ECharacterState::Jump) return;
  // One result per stage: a body that is dead or dancing already stays as it is.
  if (character->HasFinished()) return;
  character->FallDeath();
  if (other.gameObject().GetComponent<PlayerControllerView>() && dispatcher)
    dispatcher->Dispatch(EGlobal::Lose);
}
