// Registers the character's component types, its configuration type and
// its enumerations under the game's names, with the operations its
// animation clips may call by name (OnWhip, WhipEnd, ...).
#pragma once

#include "platform/reflect/reflect.h"

void RegisterCharacterTypes(engine::TypeRegistry& registry);
