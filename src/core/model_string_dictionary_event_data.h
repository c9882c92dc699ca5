// First step of the stage-load and pop-up sequences: the shared record's
// payload becomes a new, empty model dictionary.
#pragma once

#include "core/base_command.h"

class ModelStringDictionaryEventData : public BaseCommand {
 public:
  void Execute() override;
};
