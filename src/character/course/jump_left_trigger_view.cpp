/*
 * Runs the left-corner swing: registration checks both nodes, then an entering collider goes to
 * the shared StartTurn with this view's yaw and camera event.
 */
#include "character/course/jump_left_trigger_view.h"

#include "character/course/jump_swing.h"
#include "core/e_global.h"

void JumpLeftTriggerView::OnRegister() {
  jump_swing::CheckFields(*this, "JumpLeftTriggerView", rotationPoint, landingPlatform);
}

void JumpLeftTriggerView::OnTriggerEnter(engine::Collider& other) {
  jump_swing::StartTurn(*this, other, rotationPoint, landingPlatform, kTurnYawDegrees,
                        EGlobal::JumpLeftCameraEnable);
}
