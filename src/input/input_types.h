// Registers the input code's data-file names with the type registry: the
// enumeration "EInput" (its members by name, so tutorial volumes can say
// which swipes they switch on) and the component "PlayerControllerView".
#pragma once

#include "platform/reflect/reflect.h"

void RegisterInputTypes(engine::TypeRegistry& registry);
