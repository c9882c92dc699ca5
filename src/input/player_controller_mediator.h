// Forwards the player controller's registration and removal to it.
#pragma once

#include "core/base_mediator.h"
#include "input/player_controller_view.h"

using PlayerControllerMediator = ForwardingMediator<PlayerControllerView>;
