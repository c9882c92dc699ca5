// Shows the swipe-up hint at the scene root (no callback: the hint
// looks after itself and is removed by its hide event). Also the last step
// of every stage load, so each stage opens with the hint; the first swipe up
// then starts the run and closes it.
#pragma once

#include <string_view>

#include "ui/ui_swipe_tutorial_commands.h"

inline constexpr std::string_view kUISwipeUpTutorialPath = "Prefabs/UI/UISwipeUpTutorial";
using UISwipeUpTutorialShowCommand = UISwipeTutorialShowCommand<kUISwipeUpTutorialPath>;
