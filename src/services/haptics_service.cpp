#include "services/haptics_service.h"

#include "core/icoroutine_service.h"
#include "platform/haptics/haptics.h"

namespace {

HapticsService* gInstance = nullptr;  // HapticsService::Instance; cleared by its destruction

// Holds the service made for a scene that asked while there was none.
struct SceneHapticsService {
  explicit SceneHapticsService(engine::Scene&) {}
  std::shared_ptr<HapticsService> service;
};

}  // namespace

HapticsService::HapticsService() {
  gInstance = this;
}

HapticsService::~HapticsService() {
  // A newer instance may have taken the pointer since, and must keep it.
  if (gInstance == this) gInstance = nullptr;
}

HapticsService& HapticsService::Instance(engine::Scene& scene) {
  if (!gInstance) {
    // Replacing an earlier one of this scene destroys it; the new one is the instance.
    scene.Module<SceneHapticsService>().service = std::make_shared<HapticsService>();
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
