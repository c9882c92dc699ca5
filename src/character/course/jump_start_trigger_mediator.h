#pragma once

#include "character/course/jump_start_trigger_view.h"
#include "core/base_mediator.h"

using JumpStartTriggerMediator = ForwardingMediator<JumpStartTriggerView>;
