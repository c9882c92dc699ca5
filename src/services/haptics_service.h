// Haptic feedback through the engine's haptics, rate-limited to one played
// haptic per 0.5 s of game time: the first request in a window plays, the
// others in it are dropped.
//
// The game reaches the service through injection. Instance(scene) is the
// newest living service; when there is none, one is made owned by `scene`
// and goes with it, so the instance never outlives the scene it was made
// for and the next scene finds no service of an earlier one.
#pragma once

#include <memory>

#include "core/base_service.h"
#include "core/ihaptics_service.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

class HapticsService : public BaseService,
                       public IHapticsService,
                       public std::enable_shared_from_this<HapticsService> {
 public:
  /// Lock-out after each played haptic, seconds of game time.
  static constexpr float kLockOutSeconds = 0.5f;

  /// Makes the new object the static instance.
  HapticsService();
  ~HapticsService() override;

  /// The newest living service; when none exists, one is made now (never
  /// injected), owned by `scene` and destroyed with it.
  static HapticsService& Instance(engine::Scene& scene);

  /// An instance that was never injected has nothing to play on and does nothing.
  void Haptic(engine::HapticKind hapticType) override;
  /// The routine that ends the lock-out after `seconds` of game time.
  engine::Routine WaitForHapticAndroid(float seconds);

  /// True while a haptic may play; false during the lock-out.
  bool couldBeUsable = true;
};
