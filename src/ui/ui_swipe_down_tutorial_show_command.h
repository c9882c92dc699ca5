// Shows the swipe-down hint at the scene root (no callback: the hint
// looks after itself and is removed by its hide event).
#pragma once

#include <string_view>

#include "ui/ui_swipe_tutorial_commands.h"

inline constexpr std::string_view kUISwipeDownTutorialPath = "Prefabs/UI/UISwipeDownTutorial";
using UISwipeDownTutorialShowCommand = UISwipeTutorialShowCommand<kUISwipeDownTutorialPath>;
