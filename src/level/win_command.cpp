#include "level/win_command.h"

#include "core/e_global.h"
#include "core/icoroutine_service.h"
#include "platform/settings/settings.h"
#include "services/ianalytics_service.h"
#include "services/ihaptics_service.h"

void WinCommand::Execute() {
  if (analyticsService) analyticsService->LevelWinEvent();
  engine::Settings& settings = scene->Module<engine::Settings>();
  settings.SetInt(LEVELKEY, settings.GetInt(LEVELKEY, 0) + 1);
  if (hapticsService) hapticsService->Haptic(engine::HapticKind::Success);
  CoroutineService->Execute(Wait(kPopUpDelaySeconds));
}

engine::Routine WinCommand::Wait(float seconds) {
  // The command is gone when the routine resumes: it keeps only the dispatcher.
  auto target = dispatcher;
  return engine::Routine().Wait(seconds).Then([target] {
    if (target) target->Dispatch(EGlobal::UIWinPopUpShow);
  });
}
