#pragma once

#include "character/course/jump_forward_trigger_view.h"
#include "core/base_mediator.h"

using JumpForwardTriggerMediator = ForwardingMediator<JumpForwardTriggerView>;
