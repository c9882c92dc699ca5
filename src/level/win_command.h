// EGlobal::Win: reports the win (before the count changes), adds one to the
// stored count of levels won, plays the success haptic and, 2 s of game time
// later, dispatches EGlobal::UIWinPopUpShow.
#pragma once

#include <string_view>

#include "core/base_command.h"
#include "level/level_current_get_command.h"
#include "platform/routines/routines.h"

class WinCommand : public BaseCommand {
 public:
  static constexpr std::string_view LEVELKEY = LevelCurrentGetCommand::LEVELKEY;
  /// Wait before the win pop-up, seconds of game time.
  static constexpr float kPopUpDelaySeconds = 2.0f;

  void Execute() override;
  /// Waits `seconds` of game time, then dispatches EGlobal::UIWinPopUpShow.
  engine::Routine Wait(float seconds);
};
