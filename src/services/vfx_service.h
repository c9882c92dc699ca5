// The effects service: keeps the effect templates of EParticlesMain in
// memory from their first use on (or earlier: from the scene's second frame
// on it reads one kind a frame ahead of its use, unless a placement read one
// in that frame) and places copies in the current world (see
// ivfx_service.h for what a call does).
#pragma once

#include <cstdint>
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

  VFXService() = default;
  ~VFXService() override;
  VFXService(const VFXService&) = delete;
  VFXService& operator=(const VFXService&) = delete;

  /// Readies the service right after the context creates it; no template is
  /// read yet.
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

  /// Each kind's template once first asked for; empty when its resource is
  /// missing or not a template.
  std::map<EParticlesMain, std::shared_ptr<const engine::Template>> particlesGameobject;
  /// The current world; not owned.
  engine::Ref<engine::GameObject> world;

 private:
  int readAheadHook_ = 0;       // the scene's frame hook id, 0 before Inject
  int64_t lastReadFrame_ = -1;  // the frame of the latest template read

  /// The kind's template, read on its first use.
  const engine::Template* TemplateOf(EParticlesMain particleType);
  void ReadTemplate(EParticlesMain particleType);
  /// Reads the first kind not read yet, from the second frame on.
  void ReadAheadOneTemplate();
  engine::Transform* WorldNode(std::string_view what) const;
  engine::GameObject* Create(const engine::Template& particleGO, engine::Transform& parent,
                             engine::Vec3 localPosition, const engine::Quat* localRotation,
                             engine::Vec3 scale);
};
