#pragma once

#include "character/course/wall_slider_view.h"
#include "core/base_mediator.h"

using WallSliderMediator = ForwardingMediator<WallSliderView>;
