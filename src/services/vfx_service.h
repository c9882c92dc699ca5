// The effects service: keeps the effect templates of EParticlesMain in
// memory from its creation on and places copies in the current world (see
// ivfx_service.h for what a call does).
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "core/base_service.h"
#include "core/ivfx_service.h"
#include "platform/scene/scene.h"

namespace engine {
class Template;
}

class VFXService : public BaseService, public IVFXService {
 public:
  /// Folder of the effect templates; a kind's template is PATH + its name.
  static constexpr std::string_view PATH = "Prefabs/VFX/";

  /// Loads the templates once, right after the context creates the service.
  void Inject(engine::ioc::Injector& injector) override;

  void InitWorld(engine::GameObject& world) override;
  engine::GameObject* CreateParticle(EParticlesMain particleType, engine::Transform& parent,
                                     engine::Vec3 localPosition, engine::Quat localRotation,
                                     engine::Vec3 scale) override;
  engine::GameObject* CreateParticle(EParticlesMain particleType, engine::Vec3 localPosition,
                                     engine::Quat localRotation, engine::Vec3 scale) override;
  engine::GameObject* CreateParticle(EParticlesMain particleType, engine::Vec3 localPosition,
                                     engine::Vec3 scale) override;
  engine::GameObject* CreateParticle(const engine::Template& particleGO, engine::Vec3 localPosition,
                                     engine::Quat localRotation, engine::Vec3 scale) override;

  /// Each kind's template; empty when its resource is missing or not a template.
  std::map<EParticlesMain, std::shared_ptr<const engine::Template>> particlesGameobject;
  /// The current world; not owned.
  engine::Ref<engine::GameObject> world;

 private:
  const engine::Template* TemplateOf(EParticlesMain particleType) const;
  engine::Transform* WorldNode(std::string_view what) const;
  engine::GameObject* Create(const engine::Template& particleGO, engine::Transform& parent,
                             engine::Vec3 localPosition, const engine::Quat* localRotation,
                             engine::Vec3 scale);
};
