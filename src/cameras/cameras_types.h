// Registers what camera data files name: the engine's render and camera
// types (Camera, lights, VirtualCamera, CameraBrain, ...) and the game's
// camera views, under their own names.
#pragma once

#include "platform/reflect/reflect.h"

void RegisterCamerasGameTypes(engine::TypeRegistry& registry);
