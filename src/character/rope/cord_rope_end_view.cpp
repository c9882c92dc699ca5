// The throws of the rope's end: tweens on the end body's node. A hit makes
// the body kinematic so its node leads the rope's last particle along the
// flight; the wrap path is read from the target's children at the throw, so
// later changes to them do not bend a flight under way.
#include "character/rope/cord_rope_end_view.h"

#include <vector>

#include "core/ivfx_service.h"
#include "platform/tween/tween.h"

void CordRopeEndView::OnWhip(engine::Transform* target) {
  if (!target) return;
  if (rb) rb->SetKinematic(true);

  std::vector<engine::Vec3> wrapPath;
  for (int i = 1; i < target->childCount(); ++i)
    wrapPath.push_back(target->GetChild(i)->position());
  // A target without children has nowhere else to send the end: it flies to the target itself.
  const engine::Transform* first = target->childCount() > 0 ? target->GetChild(0) : target;

  engine::Tweens& tweens = scene().Module<engine::Tweens>();
  engine::Ref<engine::Transform> strike(target);
  auto effects = vfxService;
  tweens.Sequence()
      .Append(tweens.Move(transform(), first->position(), kMoveSeconds).SetSnapping(false))
      .AppendCallback([strike, effects] {
        if (!strike || !effects) return;
        effects->CreateParticle(EParticlesMain::Hit_FX, strike->position(), strike->rotation(),
                                engine::Vec3(kHitEffectScale));
      })
      .Append(tweens.Path(transform(), std::move(wrapPath), kPathSeconds,
                          engine::PathType::CatmullRom, kPathResolution));
}

void CordRopeEndView::OnWhip(engine::Vec3 point) {
  auto effects = vfxService;
  scene()
      .Module<engine::Tweens>()
      .Move(transform(), point, kMoveSeconds)
      .SetSnapping(false)
      .OnComplete([point, effects] {
        if (effects)
          effects->CreateParticle(EParticlesMain::Hit_FX, point, engine::Identity(),
                                  engine::Vec3(1));
      });
}

void CordRopeEndView::OnWhipRelease() {
  if (rb) rb->SetKinematic(false);
}
