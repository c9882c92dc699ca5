#include "level/lose_command.h"

#include "core/e_global.h"
#include "core/icoroutine_service.h"
#include "services/ianalytics_service.h"
#include "services/ihaptics_service.h"

void LoseCommand::Execute() {
  if (analyticsService) analyticsService->LevelLoseEvent();
  if (hapticsService) hapticsService->Haptic(engine::HapticKind::Failure);
  CoroutineService->Execute(WaitSeconds(kPopUpDelaySeconds));
}

engine::Routine LoseCommand::WaitSeconds(float seconds) {
  // The command is gone when the routine resumes: it keeps only the dispatcher.
  auto target = dispatcher;
  return engine::Routine().Wait(seconds).Then([target] {
    if (target) target->Dispatch(EGlobal::UILosePopUpShow);
  });
}
