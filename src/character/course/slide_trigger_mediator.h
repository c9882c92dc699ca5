#pragma once

#include "character/course/slide_trigger_view.h"
#include "core/base_mediator.h"

using SlideTriggerMediator = ForwardingMediator<SlideTriggerView>;
