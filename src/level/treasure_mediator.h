#pragma once

#include "core/base_mediator.h"
#include "level/treasure_view.h"

using TreasureMediator = ForwardingMediator<TreasureView>;
