// Shows the lose pop-up at the scene root. Run as the last step of a sequence
// whose model dictionary holds "Level", it writes the level number into
// the new UILosePopUpView; otherwise the texts authored on the template stay.
#pragma once

#include <string_view>

#include "core/base_command.h"
#include "platform/scene/scene.h"

class UILosePopUpView;

class UILosePopUpShowCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/UI/UILosePopUp";
  void Execute() override;
  /// Called with the new instance's root view, inside Execute.
  void Action(UILosePopUpView& view);
};
