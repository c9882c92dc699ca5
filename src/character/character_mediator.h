#pragma once

#include "character/character_view.h"
#include "core/base_mediator.h"

using CharacterMediator = ForwardingMediator<CharacterView>;
