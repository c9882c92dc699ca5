// Removes the lose pop-up: the active scene object named NAME.
#pragma once

#include <string_view>

#include "core/base_command.h"

class UILosePopUpHideCommand : public BaseCommand {
 public:
  static constexpr std::string_view NAME = "UILosePopUp";
  void Execute() override;
};
