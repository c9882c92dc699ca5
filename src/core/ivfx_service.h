// One-shot particle effects placed in the current world.
//
// Each call copies an effect template under a parent, sets its local
// position, then rotation, then scale, plays the ParticleSystem on its root
// (children included) and destroys the copy once that system's main
// duration has run out on the game clock. Nothing keeps a list of live
// effects: each ends by its own timer, and one whose world is destroyed
// first goes with it (its timer then does nothing). Positions, rotations
// and scales are local to the parent; the world sits at the origin,
// unrotated and unscaled, so world values placed under it land where meant.
//
// The returned object is valid until its effect ends (hold a Ref across
// frames). nullptr, with one error line, when the kind has no template,
// no world has been set, or the template has no ParticleSystem on its root.
#pragma once

#include <cstdint>

#include "core/e_particles_main.h"
#include "platform/math/math.h"
#include "platform/scene/scene.h"

namespace engine {
class Template;
}

class IVFXService {
 public:
  virtual ~IVFXService() = default;
  /// Effects without a parent of their own go under `world` from now on.
  virtual void InitWorld(engine::GameObject& world) = 0;
  /// A copy of the kind's template under `parent`.
  virtual engine::GameObject* CreateParticle(EParticlesMain particleType, engine::Transform& parent,
                                             engine::Vec3 localPosition, engine::Quat localRotation,
                                             engine::Vec3 scale) = 0;
  /// A copy of the kind's template under the world.
  virtual engine::GameObject* CreateParticle(EParticlesMain particleType,
                                             engine::Vec3 localPosition, engine::Quat localRotation,
                                             engine::Vec3 scale) = 0;
  /// The same, keeping the template's own local rotation.
  virtual engine::GameObject* CreateParticle(EParticlesMain particleType,
                                             engine::Vec3 localPosition, engine::Vec3 scale) = 0;
  /// A copy of the given template (not a registered kind) under the world.
  virtual engine::GameObject* CreateParticle(const engine::Template& particleGO,
                                             engine::Vec3 localPosition, engine::Quat localRotation,
                                             engine::Vec3 scale) = 0;
};
