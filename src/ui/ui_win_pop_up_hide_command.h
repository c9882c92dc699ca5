// Removes the win pop-up: the active scene object named NAME.
#pragma once

#include <string_view>

#include "core/base_command.h"

class UIWinPopUpHideCommand : public BaseCommand {
 public:
  static constexpr std::string_view NAME = "UIWinPopUp";
  void Execute() override;
};
