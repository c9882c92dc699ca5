#pragma once

#include "cameras/main_camera_view.h"
#include "core/base_mediator.h"

using MainCameraMediator = ForwardingMediator<MainCameraView>;
