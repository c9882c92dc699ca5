// One-shot particle effects placed in the current world.
//
// Not bound yet: the injected members of this type stay empty until the
// effects service exists. EParticlesMain is declared here opaquely; its
// members come with the service (enum class EParticlesMain : int32_t).
#pragma once

#include <cstdint>

#include "platform/math/math.h"
#include "platform/scene/scene.h"

namespace engine {
class Template;
}

enum class EParticlesMain : int32_t;

class IVFXService {
 public:
  virtual ~IVFXService() = default;
  /// Effects without a parent of their own go under `world`.
  virtual void InitWorld(engine::GameObject& world) = 0;
  virtual engine::GameObject* CreateParticle(EParticlesMain particleType, engine::Transform& parent,
                                             engine::Vec3 localPosition, engine::Quat localRotation,
                                             engine::Vec3 scale) = 0;
  virtual engine::GameObject* CreateParticle(EParticlesMain particleType,
                                             engine::Vec3 localPosition, engine::Quat localRotation,
                                             engine::Vec3 scale) = 0;
  virtual engine::GameObject* CreateParticle(EParticlesMain particleType,
                                             engine::Vec3 localPosition, engine::Vec3 scale) = 0;
  virtual engine::GameObject* CreateParticle(const engine::Template& particleGO,
                                             engine::Vec3 localPosition, engine::Quat localRotation,
                                             engine::Vec3 scale) = 0;
};
