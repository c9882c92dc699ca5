// Haptic feedback: one preset vibration per half second of game time.
#pragma once

#include "platform/haptics/haptics.h"

class IHapticsService {
 public:
  virtual ~IHapticsService() = default;
  /// Plays `hapticType` unless a haptic played less than 0.5 s of game time
  /// ago; a request in that window is dropped, not queued.
  virtual void Haptic(engine::HapticKind hapticType) = 0;
};
