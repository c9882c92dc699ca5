// Adds "Level", the stored number of levels won (0, and stored, when absent).
#pragma once

#include <string_view>

#include "core/base_command.h"
#include "core/level_count.h"

class LevelCurrentGetCommand : public BaseCommand {
 public:
  static constexpr std::string_view LEVELKEY = level_count::kKey;
  void Execute() override;
};
