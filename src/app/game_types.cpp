#include "app/game_types.h"

#include "core/core_types.h"
#include "level/level_types.h"
#include "platform/ioc/ioc.h"
#include "platform/physics/physics.h"

void RegisterGameTypes(engine::TypeRegistry& registry) {
  engine::ioc::RegisterIocTypes(registry);
  engine::RegisterPhysicsTypes(registry);
  RegisterCoreTypes(registry);
  RegisterLevelTypes(registry);
}
