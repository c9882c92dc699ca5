/*
 * Fills a type registry with the engine's types and then the game's, and gives Resources its
 * animation loaders. RunLashline calls both functions before it loads the start scene, whose
 * objects are built from these types.
 */
#include "app/game_types.h"

#include "cameras/cameras_types.h"
#include "character/character_types.h"
#include "character/course/course_types.h"
#include "core/core_types.h"
#include "input/input_types.h"
#include "input/touch/touch_types.h"
#include "level/level_types.h"
#include "level/result_types.h"
#include "platform/animation/animation.h"
#include "platform/ioc/ioc.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/resources/resources.h"
#include "platform/rope/rope.h"
#include "platform/ui/ui.h"
#include "ui/tutorial_types.h"
#include "ui/ui_types.h"

void RegisterGameTypes(engine::TypeRegistry& registry) {
  engine::ioc::RegisterIocTypes(registry);
  engine::RegisterPhysicsTypes(registry);
  // Each Find asks for one type that stands for its whole module, so a registry that already holds
  // Animator skips the animation group. The calls without such a test run every time.
  if (!registry.Find("Animator")) engine::RegisterAnimationTypes(registry);
  if (!registry.Find("Rope")) engine::RegisterRopeTypes(registry);
  if (!registry.Find("ParticleSystem")) engine::RegisterParticlesTypes(registry);
  if (!registry.Find("MeshRenderer")) engine::RegisterRenderTypes(registry);
  if (!registry.Find("Canvas")) engine::RegisterUiTypes(registry);
  RegisterCoreTypes(registry);
  RegisterLevelTypes(registry);
  RegisterCamerasGameTypes(registry);
  RegisterTouchTypes(registry);
  RegisterInputTypes(registry);
  RegisterCourseTypes(registry);
  RegisterCharacterTypes(registry);
  RegisterResultTypes(registry);
  RegisterUiGameTypes(registry);
  RegisterTutorialTypes(registry);
}

void RegisterGameAssetLoaders(engine::Resources& resources) {
  engine::RegisterAnimationLoaders(resources);
}
