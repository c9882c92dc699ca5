// Removes the swipe-up hint: the active scene object named NAME (the
// oldest, when several carry it).
#pragma once

#include <string_view>

#include "core/base_command.h"

class UISwipeUpTutorialHideCommand : public BaseCommand {
 public:
  static constexpr std::string_view NAME = "UISwipeUpTutorial";
  void Execute() override;
};
