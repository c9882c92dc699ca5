/*
 * Execute turns into one PrefabDestroy event carrying the name "World".
 */
#include "level/world_destroy_command.h"

#include <string>

#include "core/e_global.h"

void WorldDestroyCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabDestroy, std::string(NAME));
}
