#pragma once

#include "character/course/jump_left_trigger_view.h"
#include "core/base_mediator.h"

using JumpLeftTriggerMediator = ForwardingMediator<JumpLeftTriggerView>;
