// Shows the swipe-right hint at the scene root (no callback: the hint
// looks after itself and is removed by its hide event).
#pragma once

#include <string_view>

#include "ui/ui_swipe_tutorial_commands.h"

inline constexpr std::string_view kUISwipeRightTutorialPath = "Prefabs/UI/UISwipeRightTutorial";
using UISwipeRightTutorialShowCommand = UISwipeTutorialShowCommand<kUISwipeRightTutorialPath>;
