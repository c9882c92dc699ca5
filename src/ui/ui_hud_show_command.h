// Shows the in-game display at the scene root. Run as the last step of a sequence
// whose model dictionary holds "Level", it writes the level number into
// the new UIHUDView; otherwise the texts authored on the template stay.
#pragma once

#include <string_view>

#include "core/base_command.h"
#include "platform/scene/scene.h"

class UIHUDView;

class UIHUDShowCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/UI/UIHUD";
  void Execute() override;
  /// Called with the new instance's root view, inside Execute.
  void Action(UIHUDView& view);
};
