// Registers every type the game's data files may name: the engine modules'
// components and enumerations, then the game's, folder by folder.
#pragma once

#include "platform/reflect/reflect.h"

void RegisterGameTypes(engine::TypeRegistry& registry);
