/*
 * Plays a haptic, then closes a flag that a timed routine on the coroutine service opens again.
 */
#include "services/haptics_service.h"

#include "core/icoroutine_service.h"
#include "platform/haptics/haptics.h"

namespace {
HapticsService* gInstance = nullptr;  // HapticsService::Instance
}

HapticsService::HapticsService() {
  gInstance = this;
}

HapticsService::~HapticsService() {
  // A newer instance may have taken the pointer since, and must keep it.
  if (gInstance == this) gInstance = nullptr;
}

HapticsService& HapticsService::Instance() {
  if (!gInstance) {
    static std::shared_ptr<HapticsService> created;  // lives to the end of the process
    created = std::make_shared<HapticsService>();
  }
  return *gInstance;
}

void HapticsService::Haptic(engine::HapticKind hapticType) {
  if (!couldBeUsable) return;
  // Leaving before the flag is cleared matters: without a coroutine service nothing would set it
  // again.
  if (!scene || !coroutineService) return;
  scene->Module<engine::Haptics>().Play(hapticType);
  couldBeUsable = false;
  coroutineService->Execute(WaitForHapticAndroid(kLockOutSeconds));
}

// The weak reference needs a shared_ptr to own this service; otherwise lock() yields null and the
// flag stays false.
engine::Routine HapticsService::WaitForHapticAndroid(float seconds) {
  // The routine's host outlives stages, not necessarily this service.
  return engine::Routine().Wait(seconds).Then([self = weak_from_this()] {
    if (auto service = self.lock()) service->couldBeUsable = true;
  });
}
