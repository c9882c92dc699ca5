// Removes the swipe-down hint: the active scene object named NAME (the
// oldest, when several carry it).
#pragma once

#include <string_view>

#include "core/base_command.h"

class UISwipeDownTutorialHideCommand : public BaseCommand {
 public:
  static constexpr std::string_view NAME = "UISwipeDownTutorial";
  void Execute() override;
};
