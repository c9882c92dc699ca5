// Registers every type the game's data files may name: the engine modules'
// components and enumerations, then the game's, folder by folder.
#pragma once

#include "platform/reflect/reflect.h"

namespace engine {
class Resources;
}

void RegisterGameTypes(engine::TypeRegistry& registry);
/// Teaches `resources` the asset kinds the data files use beyond plain
/// configuration (animation clips and controllers).
void RegisterGameAssetLoaders(engine::Resources& resources);
