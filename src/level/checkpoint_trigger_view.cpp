#include "level/checkpoint_trigger_view.h"

#include "core/e_global.h"
#include "input/player_controller_view.h"

void CheckpointTriggerView::OnRegister() {
  coll = engine::Ref<engine::Collider>(GetComponent<engine::Collider>());
  if (!coll)
    scene().log().Error("CheckpointTriggerView on '" + gameObject().name() + "' has no collider");
}

void CheckpointTriggerView::OnTriggerEnter(engine::Collider& other) {
  // Disarmed volumes stay silent even if a report for them is still on its way.
  if (!dispatcher || (coll && !coll->enabled())) return;
  if (!other.gameObject().GetComponent<PlayerControllerView>()) return;
  dispatcher->Dispatch(EGlobal::CheckpointPass);
  if (coll) coll->SetEnabled(false);
}
