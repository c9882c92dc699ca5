// Start-up step: creates the routine service's host.
#pragma once

#include "core/base_command.h"

class CoroutineServiceInitCommand : public BaseCommand {
 public:
  void Execute() override;
};
