#pragma once

#include "cameras/virtual_cameras_view.h"
#include "core/base_mediator.h"

using VirtualCamerasMediator = ForwardingMediator<VirtualCamerasView>;
