// Stage-load step: puts a new player controller on the character of the
// stage ("PlayerCharacterView") and hands it to the level ("LevelView"),
// which measures the player's progress by it. Without a model dictionary in
// the payload (run outside the sequence) it does nothing; a missing entry is
// a failure that ends the sequence.
#pragma once

#include "core/base_command.h"

class ControllerPlayerSetCommand : public BaseCommand {
 public:
  void Execute() override;
};
