// The swipe hints' show and hide commands: one shape, the hint's prefab path
// or scene object name its parameter. Each direction names its own pair
// (ui_swipe_<direction>_tutorial_show_command.h and _hide_command.h).
#pragma once

#include <string>
#include <string_view>

#include "core/base_command.h"
#include "core/e_global.h"
#include "core/prefab_load_model.h"

/// Shows the hint at the scene root (no callback: the hint looks after itself
/// and is removed by its hide event).
template <const std::string_view& Path>
class UISwipeTutorialShowCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = Path;
  void Execute() override {
    dispatcher->Dispatch(EGlobal::PrefabLoad, PrefabLoadModel(std::string(PATH), nullptr, {}));
  }
};

/// Removes the hint: the active scene object named NAME (the oldest, when
/// several carry it).
template <const std::string_view& Name>
class UISwipeTutorialHideCommand : public BaseCommand {
 public:
  static constexpr std::string_view NAME = Name;
  void Execute() override { dispatcher->Dispatch(EGlobal::PrefabDestroy, std::string(NAME)); }
};
