// Creates the world at the scene root; inside a stage load it adds
// "WorldView" to the model dictionary.
#pragma once

#include <string_view>

#include "core/base_command.h"
#include "platform/scene/scene.h"

class WorldView;

class WorldCreateCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/World/World";
  void Execute() override;
  void Action(WorldView& view);
};
