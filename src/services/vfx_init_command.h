// Tells the effects service which world new effects go under: the step
// right after the world is created in the stage load.
#pragma once

#include "core/base_command.h"

class VFXInitCommand : public BaseCommand {
 public:
  void Execute() override;
};
