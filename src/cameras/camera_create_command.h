// First step of the start-up: creates the real camera from its template at
// the scene root. It lives across stages.
#pragma once

#include <string_view>

#include "core/base_command.h"

class CameraCreateCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/Camera/MainCamera";
  void Execute() override;
};
