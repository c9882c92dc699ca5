/*
 * Turns a physics trigger contact into a dispatch, looking for the player controller on the
 * collider's own object.
 */
#include "cameras/finish_camera_trigger_view.h"

#include "core/e_global.h"
#include "input/player_controller_view.h"

void FinishCameraTriggerView::OnTriggerEnter(engine::Collider& other) {
  if (!dispatcher) return;  // never registered: no context to tell
  if (!other.gameObject().GetComponent<PlayerControllerView>()) return;
  dispatcher->Dispatch(EGlobal::FinishCameraEnable);
}
