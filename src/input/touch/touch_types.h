// Registers the touch module's data-file types: the settings asset
// "TouchManagerSettings" (every field under its own name) and the
// components "TouchInputHandler" (Settings, autoEnabledOnStart),
// "InputExample" (panelPrefab, panelContainer, tapMarkerPrefab) and
// "TouchLabel" (text).
#pragma once

#include "platform/reflect/reflect.h"

void RegisterTouchTypes(engine::TypeRegistry& types);
