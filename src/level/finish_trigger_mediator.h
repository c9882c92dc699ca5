#pragma once

#include "core/base_mediator.h"
#include "level/finish_trigger_view.h"

using FinishTriggerMediator = ForwardingMediator<FinishTriggerView>;
