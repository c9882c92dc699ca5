// EGlobal::PrefabDestroy: removes the active scene object of the given name
// (the oldest, when several share it).
#pragma once

#include <string>

#include "core/base_command.h"

class PrefabDestroyCommand : public BaseCommand {
 public:
  void Execute() override;
  /// Deactivates the object at once and destroys it at the end of the frame.
  void PrefabDestroy(const std::string& name);
};
