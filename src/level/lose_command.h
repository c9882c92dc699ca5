// EGlobal::Lose: reports the loss, plays the failure haptic and, 1 s of game
// time later, dispatches EGlobal::UILosePopUpShow. The stored count stays,
// so the retry rebuilds the same level.
#pragma once

#include "core/base_command.h"
#include "platform/routines/routines.h"

class LoseCommand : public BaseCommand {
 public:
  /// Wait before the lose pop-up, seconds of game time.
  static constexpr float kPopUpDelaySeconds = 1.0f;

  void Execute() override;
  /// Waits `seconds` of game time, then dispatches EGlobal::UILosePopUpShow.
  engine::Routine WaitSeconds(float seconds);
};
