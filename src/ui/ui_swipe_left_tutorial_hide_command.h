// Removes the swipe-left hint: the active scene object of that name.
#pragma once

#include <string_view>

#include "ui/ui_swipe_tutorial_commands.h"

inline constexpr std::string_view kUISwipeLeftTutorialName = "UISwipeLeftTutorial";
using UISwipeLeftTutorialHideCommand = UISwipeTutorialHideCommand<kUISwipeLeftTutorialName>;
