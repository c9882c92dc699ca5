// Removes the in-game display: the active scene object named NAME.
//
// A pop-up button dispatches this right after the stage load that made the
// new stage's HUD, so two objects carry the name then. The lookup by name
// (PrefabDestroyCommand, Scene::Find) takes the oldest active object first,
// which is the finished stage's HUD, and leaves the new one alone.
#pragma once

#include <string_view>

#include "core/base_command.h"

class UIHUDHideCommand : public BaseCommand {
 public:
  static constexpr std::string_view NAME = "UIHUD";
  void Execute() override;
};
