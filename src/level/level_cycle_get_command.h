// Adds "CurrentLevel", the ELevels value to load: the forced level in debug
// mode, else the stored count modulo the length of the cycle.
#pragma once

#include "core/base_command.h"

class LevelCycleGetCommand : public BaseCommand {
 public:
  void Execute() override;
};
