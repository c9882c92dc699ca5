#pragma once

#include "core/base_mediator.h"
#include "ui/ui_swipe_tutorial_view.h"

using UISwipeTutorialMediator = ForwardingMediator<UISwipeTutorialView>;
