#include "level/lose_command.h"

#include "core/e_global.h"
#include "core/ianalytics_service.h"
#include "core/icoroutine_service.h"
#include "core/ihaptics_service.h"
#include "level/world_view.h"

void LoseCommand::Execute() {
  if (analyticsService) analyticsService->LevelLoseEvent();
  if (hapticsService) hapticsService->Haptic(engine::HapticKind::Failure);
  CoroutineService->Execute(WaitSeconds(kPopUpDelaySeconds));
}

engine::Routine LoseCommand::WaitSeconds(float seconds) {
  // The command is gone when the routine resumes: it keeps only the dispatcher
  // and the stage that had the result. A stage restarted during the wait (the
  // debug restart) has no result left to show.
  auto target = dispatcher;
  const engine::Ref<engine::GameObject> stage = CurrentStage(scene);
  const bool hadStage = static_cast<bool>(stage);
  return engine::Routine().Wait(seconds).Then([target, stage, hadStage] {
    if (hadStage && (!stage || !stage->activeInHierarchy())) return;
    if (target) target->Dispatch(EGlobal::UILosePopUpShow);
  });
}
