#pragma once

#include "core/base_mediator.h"
#include "level/level_view.h"

using LevelMediator = ForwardingMediator<LevelView>;
