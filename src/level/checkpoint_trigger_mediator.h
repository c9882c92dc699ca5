#pragma once

#include "core/base_mediator.h"
#include "level/checkpoint_trigger_view.h"

using CheckpointTriggerMediator = ForwardingMediator<CheckpointTriggerView>;
