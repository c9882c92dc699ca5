#pragma once

#include "core/base_mediator.h"
#include "ui/ui_lose_pop_up_view.h"

using UILosePopUpMediator = ForwardingMediator<UILosePopUpView>;
