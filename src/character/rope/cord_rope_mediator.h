#pragma once

#include "character/rope/cord_rope_view.h"
#include "core/base_mediator.h"

using CordRopeMediator = ForwardingMediator<CordRopeView>;
