// The framework's start event: frame rate to the display's, vertical sync
// off, then the (debug) start sequence.
#pragma once

#include "core/base_command.h"

class AppStartCommand : public BaseCommand {
 public:
  void Execute() override;
};
