#pragma once

#include "core/base_mediator.h"
#include "level/death_trigger_view.h"

using DeathTriggerMediator = ForwardingMediator<DeathTriggerView>;
