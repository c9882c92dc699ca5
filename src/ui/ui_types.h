// Registers the in-game display's and the result pop-ups' views with the
// type registry, under the game's own names, so templates can name them.
// The widgets they point at are the engine's (platform/ui/ui.h,
// engine::RegisterUiTypes).
#pragma once

#include "platform/reflect/reflect.h"

void RegisterUiGameTypes(engine::TypeRegistry& registry);
