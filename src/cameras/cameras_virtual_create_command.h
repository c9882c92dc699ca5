// Second step of the start-up: creates the rig of seven shots from its
// template at the scene root; the instance is named "VirtualCameras".
#pragma once

#include <string_view>

#include "core/base_command.h"

class CamerasVirtualCreateCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/Camera/VirtualCameras";
  void Execute() override;
};
