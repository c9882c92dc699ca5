#pragma once

#include "character/course/jump_right_trigger_view.h"
#include "core/base_mediator.h"

using JumpRightTriggerMediator = ForwardingMediator<JumpRightTriggerView>;
