// Haptic feedback through the engine's haptics, rate-limited to one played
// haptic per 0.5 s of game time: the first request in a window plays, the
// others in it are dropped.
#pragma once

#include <memory>

#include "core/base_service.h"
#include "core/ihaptics_service.h"
#include "platform/routines/routines.h"

class HapticsService : public BaseService,
                       public IHapticsService,
                       public std::enable_shared_from_this<HapticsService> {
 public:
  /// Lock-out after each played haptic, seconds of game time.
  static constexpr float kLockOutSeconds = 0.5f;

  /// Makes the new object the static instance.
  HapticsService();
  ~HapticsService() override;

  /// The static instance, created (uninjected) on first read if none exists.
  /// The game reaches the service through injection instead.
  static HapticsService& Instance();

  /// An instance that was never injected has nothing to play on and does nothing.
  void Haptic(engine::HapticKind hapticType) override;
  /// The routine that ends the lock-out after `seconds` of game time.
  engine::Routine WaitForHapticAndroid(float seconds);

  /// True while a haptic may play; false during the lock-out.
  bool couldBeUsable = true;
};
