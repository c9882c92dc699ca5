// Removes the swipe-right hint: the active scene object of that name.
#pragma once

#include <string_view>

#include "ui/ui_swipe_tutorial_commands.h"

inline constexpr std::string_view kUISwipeRightTutorialName = "UISwipeRightTutorial";
using UISwipeRightTutorialHideCommand = UISwipeTutorialHideCommand<kUISwipeRightTutorialName>;
