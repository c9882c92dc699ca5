// Registers the level flow's component types and enumerations with the type
// registry, under the game's own names, so templates can name them.
#pragma once

#include "platform/reflect/reflect.h"

void RegisterLevelTypes(engine::TypeRegistry& registry);
