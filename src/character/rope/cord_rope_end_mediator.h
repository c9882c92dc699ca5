#pragma once

#include "character/rope/cord_rope_end_view.h"
#include "core/base_mediator.h"

using CordRopeEndMediator = ForwardingMediator<CordRopeEndView>;
