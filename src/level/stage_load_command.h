// Last start step: builds the first stage.
#pragma once

#include "core/base_command.h"

class StageLoadCommand : public BaseCommand {
 public:
  void Execute() override;
};
