#pragma once

#include "cameras/finish_camera_trigger_view.h"
#include "core/base_mediator.h"

using FinishCameraTriggerMediator = ForwardingMediator<FinishCameraTriggerView>;
