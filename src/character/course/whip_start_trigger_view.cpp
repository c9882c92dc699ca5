#include "character/course/whip_start_trigger_view.h"

#include <string>

#include "character/character_view.h"

void WhipStartTriggerView::OnRegister() {
  // A volume that offers no target, or a direction no swipe can give, can
  // never be hit: bad content, said once at load.
  const std::string where = "WhipStartTriggerView on '" + gameObject().name() + "'";
  if (!ropePointToMove) {
    scene().log().Error(where + " has no ropePointToMove");
  } else if (ropePointToMove->childCount() < 2) {
    scene().log().Error(where + ": its whip target '" + ropePointToMove->gameObject().name() +
                        "' needs at least two children (the first hit point and a wrap path)");
  }
  if (ropeWrapDirection != ERopeWrapDirection::Up &&
      ropeWrapDirection != ERopeWrapDirection::Left &&
      ropeWrapDirection != ERopeWrapDirection::Right) {
    scene().log().Error(where + " asks for a direction no swipe whips in (Up, Left or Right)");
  }
}

void WhipStartTriggerView::OnTriggerEnter(engine::Collider& other) {
  CharacterView* character = other.gameObject().GetComponent<CharacterView>();
  if (!character) return;
  character->SetRopeEndWayGameObject(ropePointToMove.Get());
  character->SetRopeWrapDirection(ropeWrapDirection);
}

void WhipStartTriggerView::OnTriggerExit(engine::Collider& other) {
  CharacterView* character = other.gameObject().GetComponent<CharacterView>();
  if (!character) return;
  // The swing under way still throws at this target; and a target offered by
  // another volume since then is not this volume's to take back.
  if (character->CharacterState() == ECharacterState::Jump &&
      (!character->swingTarget || character->swingTarget.Get() == ropePointToMove.Get()))
    return;
  if (character->ropePointToMove.Get() != ropePointToMove.Get()) return;
  character->SetRopeEndWayGameObject(nullptr);
}
