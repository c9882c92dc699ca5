#pragma once

#include "core/base_mediator.h"
#include "level/world_view.h"

using WorldMediator = ForwardingMediator<WorldView>;
