#include "level/finish_trigger_view.h"

#include "character/character_view.h"
#include "core/e_global.h"
#include "input/player_controller_view.h"
#include "level/treasure_view.h"

void FinishTriggerView::OnRegister() {
  triggerCollider = engine::Ref<engine::Collider>(GetComponent<engine::Collider>());
  if (!triggerCollider)
    scene().log().Error("FinishTriggerView on '" + gameObject().name() + "' has no collider");
}

void FinishTriggerView::OnTriggerEnter(engine::Collider& other) {
  // A disarmed finish stays silent even if a report for it is still on its way.
  if (triggerCollider && !triggerCollider->enabled()) return;
  CharacterView* character = other.gameObject().GetComponent<CharacterView>();
  // A character that has died (or danced already) keeps its result.
  if (!character || character->HasFinished()) return;
  if (engine::Rigidbody* body = character->RB()) body->SetVelocity(engine::Vec3(0));
  character->Dance();
  if (other.gameObject().GetComponent<PlayerControllerView>() && dispatcher)
    dispatcher->Dispatch(EGlobal::Win);
  if (treasureView) treasureView->Open();
  if (triggerCollider) triggerCollider->SetEnabled(false);
  if (confetti) confetti->Play(true);
}
