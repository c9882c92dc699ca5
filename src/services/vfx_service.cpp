// One-shot effects. Each template is read once: when its kind is first
// placed, or ahead of that, one kind a frame from the scene's second frame
// on (not when the service is made: the first frame has no use for them,
// and one read a frame never costs a frame). Later placements never touch
// the resource store. Each copy ends by
// its own tween timer (an interval of the system's main duration, then a
// destroy); the timer is linked to the copy, so a copy destroyed with its
// world takes its timer with it. Assumes the world sits at the origin,
// unrotated and unscaled (world values given as local ones land as meant).
#include "services/vfx_service.h"

#include <string>

#include "platform/particles/particles.h"
#include "platform/resources/resources.h"
#include "platform/tween/tween.h"

VFXService::~VFXService() {
  if (scene && readAheadHook_) scene->RemoveFrameHook(readAheadHook_);
}

void VFXService::Inject(engine::ioc::Injector& injector) {
  if (scene && readAheadHook_) scene->RemoveFrameHook(readAheadHook_);
  BaseService::Inject(injector);
  particlesGameobject.clear();
  lastReadFrame_ = -1;
  readAheadHook_ =
      scene->AddFrameHook(engine::FramePhase::LateUpdate, [this] { ReadAheadOneTemplate(); });
}

void VFXService::ReadAheadOneTemplate() {
  const int64_t frame = scene->time().frameCount();
  if (frame < 2 || lastReadFrame_ == frame) return;
  for (int32_t kind = static_cast<int32_t>(EParticlesMain::Death_poof_FX);
       kind < static_cast<int32_t>(EParticlesMain::End); ++kind) {
    const auto particleType = static_cast<EParticlesMain>(kind);
    if (particlesGameobject.contains(particleType)) continue;
    ReadTemplate(particleType);
    return;
  }
}

void VFXService::ReadTemplate(EParticlesMain particleType) {
  // A missing file comes back empty without a line; placing the kind names it.
  lastReadFrame_ = scene->time().frameCount();
  const std::string path = std::string(PATH) + EParticlesMainName(particleType);
  particlesGameobject.emplace(particleType, scene->Module<engine::Resources>().LoadTemplate(path));
}

// Only the handle changes: effects already placed stay under the node they were created in.
void VFXService::InitWorld(engine::GameObject& newWorld) {
  world = engine::Ref<engine::GameObject>(newWorld);
}

const engine::Template* VFXService::TemplateOf(EParticlesMain particleType) {
  auto found = particlesGameobject.find(particleType);
  const bool aKind =
      particleType >= EParticlesMain::Death_poof_FX && particleType < EParticlesMain::End;
  if (found == particlesGameobject.end() && aKind && scene) {
    ReadTemplate(particleType);
    found = particlesGameobject.find(particleType);
  }
  if (found == particlesGameobject.end() || !found->second) {
    if (scene)
      scene->log().Error("VFXService: no effect template for " + EParticlesMainName(particleType));
    return nullptr;
  }
  return found->second.get();
}

// The handle is tested on each call, because the world can be destroyed between two effects. The
// argument serves only the error text.
engine::Transform* VFXService::WorldNode(std::string_view what) const {
  if (!world) {
    if (scene)
      scene->log().Error("VFXService: no world to place " + std::string(what) +
                         " in (InitWorld has not run, or the world is gone)");
    return nullptr;
  }
  return &world->transform();
}

// With an explicit parent no world is needed, so this works before InitWorld; position, rotation
// and scale are relative to that parent.
engine::GameObject* VFXService::CreateParticle(EParticlesMain particleType,
                                               engine::Transform& parent,
                                               engine::Vec3 localPosition,
                                               engine::Quat localRotation, engine::Vec3 scale) {
  const engine::Template* particleGO = TemplateOf(particleType);
  if (!particleGO) return nullptr;
  return Create(*particleGO, parent, localPosition, &localRotation, scale);
}

// The template is looked up before the world, so an unknown kind logs one error and not two, and
// the world error can name the effect.
engine::GameObject* VFXService::CreateParticle(EParticlesMain particleType,
                                               engine::Vec3 localPosition,
                                               engine::Quat localRotation, engine::Vec3 scale) {
  const engine::Template* particleGO = TemplateOf(particleType);
  if (!particleGO) return nullptr;
  engine::Transform* parent = WorldNode(particleGO->name());
  if (!parent) return nullptr;
  return Create(*particleGO, *parent, localPosition, &localRotation, scale);
}

// The null rotation tells Create to keep the one the template was made with.
engine::GameObject* VFXService::CreateParticle(EParticlesMain particleType,
                                               engine::Vec3 localPosition, engine::Vec3 scale) {
  const engine::Template* particleGO = TemplateOf(particleType);
  if (!particleGO) return nullptr;
  engine::Transform* parent = WorldNode(particleGO->name());
  if (!parent) return nullptr;
  return Create(*particleGO, *parent, localPosition, nullptr, scale);
}

// Takes the caller's template directly, so it need not be one of the kinds in the map.
engine::GameObject* VFXService::CreateParticle(const engine::Template& particleGO,
                                               engine::Vec3 localPosition,
                                               engine::Quat localRotation, engine::Vec3 scale) {
  engine::Transform* parent = WorldNode(particleGO.name());
  if (!parent) return nullptr;
  return Create(particleGO, *parent, localPosition, &localRotation, scale);
}

// Common end of the CreateParticle overloads. The result is not the caller's to delete and dies
// when its timer fires, so anyone keeping it longer than the call should hold a Ref.
engine::GameObject* VFXService::Create(const engine::Template& particleGO,
                                       engine::Transform& parent, engine::Vec3 localPosition,
                                       const engine::Quat* localRotation, engine::Vec3 scale) {
  engine::GameObject* instance =
      scene->Module<engine::Resources>().Instantiate(particleGO, &parent);
  if (!instance) return nullptr;  // the loader has written why
  instance->SetName(particleGO.name());
  engine::Transform& node = instance->transform();
  node.SetLocalPosition(localPosition);
  if (localRotation) node.SetLocalRotation(*localRotation);  // else the template's own
  node.SetLocalScale(scale);

  auto* particles = instance->GetComponent<engine::ParticleSystem>();
  // Without a particle system there is no duration to time the removal by, and the copy would stay
  // in the world for good.
  if (!particles) {
    scene->log().Error("VFXService: effect '" + particleGO.path() +
                       "' has no ParticleSystem on its root; removed");
    instance->SetActive(false);
    scene->Destroy(*instance);
    return nullptr;
  }
  particles->Play(true);

  engine::Ref<engine::GameObject> effect(instance);
  engine::Scene* owner = scene;
  // The interval is read once, from the root's system: a duration of 1.5 ends the copy after 1.5,
  // together with any child still playing.
  scene->Module<engine::Tweens>()
      .Sequence()
      .AppendInterval(particles->duration())
      .AppendCallback([effect, owner] {
        // The callback holds a Ref and the scene pointer, not the service, so it does nothing for
        // a copy already gone and does not depend on the service still existing.
        if (effect) owner->Destroy(*effect.Get());
      })
      .SetLink(*instance);
  return instance;
}
