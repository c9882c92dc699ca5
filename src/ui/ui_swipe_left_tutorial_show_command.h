// Shows the swipe-left hint at the scene root (no callback: the hint
// looks after itself and is removed by its hide event).
#pragma once

#include <string_view>

#include "core/base_command.h"

class UISwipeLeftTutorialShowCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/UI/UISwipeLeftTutorial";
  void Execute() override;
};
