/*
 * Acts on exit only for a character already in Jump; other bodies and states pass unchanged.
 */
#include "character/course/jump_start_trigger_view.h"

#include "character/character_view.h"

void JumpStartTriggerView::OnTriggerExit(engine::Collider& other) {
  CharacterView* character = other.gameObject().GetComponent<CharacterView>();
  if (character && character->CharacterState() == ECharacterState::Jump) character->Jump();
}
