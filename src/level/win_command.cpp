#include "level/win_command.h"

#include "core/e_global.h"
#include "core/ianalytics_service.h"
#include "core/icoroutine_service.h"
#include "core/ihaptics_service.h"
#include "core/level_count.h"
#include "level/world_view.h"
#include "platform/settings/settings.h"

void WinCommand::Execute() {
  if (analyticsService) analyticsService->LevelWinEvent();
  engine::Settings& settings = scene->Module<engine::Settings>();
  // Another game on the same settings may have won more meanwhile: the count never goes down.
  settings.SetInt(LEVELKEY, level_count::AfterWin(level_count::Read(settings)),
                  engine::SettingsMerge::Highest);
  if (hapticsService) hapticsService->Haptic(engine::HapticKind::Success);
  CoroutineService->Execute(Wait(kPopUpDelaySeconds));
}

engine::Routine WinCommand::Wait(float seconds) {
  // The command is gone when the routine resumes: it keeps only the dispatcher
  // and the stage that had the result. A stage restarted during the wait (the
  // debug restart) has no result left to show.
  auto target = dispatcher;
  const engine::Ref<engine::GameObject> stage = CurrentStage(scene);
  const bool hadStage = static_cast<bool>(stage);
  return engine::Routine().Wait(seconds).Then([target, stage, hadStage] {
    if (hadStage && (!stage || !stage->activeInHierarchy())) return;
    if (target) target->Dispatch(EGlobal::UIWinPopUpShow);
  });
}
