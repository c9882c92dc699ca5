// Registers the application core's component types and enumerations with
// the type registry, under the game's own names, so data files can name them.
#pragma once

#include "platform/reflect/reflect.h"

void RegisterCoreTypes(engine::TypeRegistry& registry);
