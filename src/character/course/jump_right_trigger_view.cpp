/*
 * Supplies the right corner's settings, a yaw of 90 degrees and its own camera event, to
 * StartTurn, which receives whatever collider enters.
 */
#include "character/course/jump_right_trigger_view.h"

#include "character/course/jump_swing.h"
#include "core/e_global.h"

void JumpRightTriggerView::OnRegister() {
  jump_swing::CheckFields(*this, "JumpRightTriggerView", rotationPoint, landingPlatform);
}

void JumpRightTriggerView::OnTriggerEnter(engine::Collider& other) {
  jump_swing::StartTurn(*this, other, rotationPoint, landingPlatform, kTurnYawDegrees,
                        EGlobal::JumpRightCameraEnable);
}
