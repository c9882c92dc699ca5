// The forward swing: one pivot turn, a landing throw, then straightening.
//
// Every tween is linked to the character, so a character destroyed on the
// way (the world rebuilt mid-swing) ends the swing quietly, and the
// completion steps check the rider again before touching it. Nothing after
// boarding reads this view, so the volume may go before the swing ends.
#include "character/course/jump_forward_trigger_view.h"

#include "character/course/jump_swing.h"
#include "core/e_global.h"
#include "platform/tween/tween.h"

void JumpForwardTriggerView::OnRegister() {
  jump_swing::CheckFields(*this, "JumpForwardTriggerView", rotationPoint, landingPlatform);
}

void JumpForwardTriggerView::OnTriggerEnter(engine::Collider& other) {
  std::optional<SwingRider> boarded = jump_swing::Board(*this, other, rotationPoint);
  if (!boarded) return;
  const SwingRider rider = *boarded;
  if (rider.hadController && dispatcher) dispatcher->Dispatch(EGlobal::JumpForwardCameraEnable);

  auto& tweens = scene().Module<engine::Tweens>();
  engine::Ref<engine::Transform> platform = landingPlatform;
  auto events = dispatcher;
  engine::Scene* world = &scene();
  tweens
      .LocalRotate(*rotationPoint, engine::Vec3(kSwingPitchDegrees, 0, 0),
                   kSwingSeconds / rider.animSpeed)
      .SetEase(engine::Ease::Linear)
      .SetLink(rider.character->gameObject())
      .OnComplete([rider, platform, events, world] {
        if (!jump_swing::Land(rider, platform, kLandingSpeed)) return;
        engine::Transform& body = rider.character->transform();
        const engine::Vec3 euler = body.localEulerAngles();
        world->Module<engine::Tweens>()
            .LocalRotate(body, engine::Vec3(0, euler.y, euler.z),
                         kStraightenSeconds / rider.animSpeed)
            .SetEase(engine::Ease::Linear)
            .SetLink(rider.character->gameObject())
            .OnComplete([rider, events] { jump_swing::Finish(rider, events); });
      });
}
