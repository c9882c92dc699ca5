#pragma once

#include "core/base_mediator.h"
#include "ui/ui_hud_view.h"

using UIHUDMediator = ForwardingMediator<UIHUDView>;
