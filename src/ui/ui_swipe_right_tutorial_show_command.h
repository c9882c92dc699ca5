// Shows the swipe-right hint at the scene root (no callback: the hint
// looks after itself and is removed by its hide event).
#pragma once

#include <string_view>

#include "core/base_command.h"

class UISwipeRightTutorialShowCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/UI/UISwipeRightTutorial";
  void Execute() override;
};
