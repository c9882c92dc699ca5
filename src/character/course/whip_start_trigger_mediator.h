#pragma once

#include "character/course/whip_start_trigger_view.h"
#include "core/base_mediator.h"

using WhipStartTriggerMediator = ForwardingMediator<WhipStartTriggerView>;
