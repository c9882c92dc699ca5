// Removes the current stage: the world and everything under it.
#pragma once

#include <string_view>

#include "core/base_command.h"

class WorldDestroyCommand : public BaseCommand {
 public:
  static constexpr std::string_view NAME = "World";
  void Execute() override;
};
