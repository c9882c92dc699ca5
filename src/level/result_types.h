// Registers the finish, treasure and death volumes for level templates.
#pragma once

#include "platform/reflect/reflect.h"

void RegisterResultTypes(engine::TypeRegistry& registry);
