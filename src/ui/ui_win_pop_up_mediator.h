#pragma once

#include "core/base_mediator.h"
#include "ui/ui_win_pop_up_view.h"

using UIWinPopUpMediator = ForwardingMediator<UIWinPopUpView>;
