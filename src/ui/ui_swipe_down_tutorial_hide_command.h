// Removes the swipe-down hint: the active scene object of that name.
#pragma once

#include <string_view>

#include "ui/ui_swipe_tutorial_commands.h"

inline constexpr std::string_view kUISwipeDownTutorialName = "UISwipeDownTutorial";
using UISwipeDownTutorialHideCommand = UISwipeTutorialHideCommand<kUISwipeDownTutorialName>;
