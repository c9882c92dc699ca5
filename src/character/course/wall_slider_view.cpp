#include "character/course/wall_slider_view.h"

#include "character/character_view.h"
#include "core/e_global.h"
#include "core/player_mark_view.h"

void WallSliderView::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.gameObject) return;
  CharacterView* character = collision.gameObject->GetComponent<CharacterView>();
  // One result per stage: a dead or dancing body sliding on into a wall changes nothing.
  if (!character || character->HasFinished()) return;
  character->WallDeath();
  if (collision.gameObject->GetComponent<PlayerMarkView>() && dispatcher)
    dispatcher->Dispatch(EGlobal::Lose);
}
