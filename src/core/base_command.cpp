#include "core/base_command.h"

#include "core/icoroutine_service.h"
#include "services/ianalytics_service.h"
#include "services/ihaptics_service.h"
#include "services/ivfx_service.h"
#include "ui/itutorial_service.h"

void BaseCommand::Inject(engine::ioc::Injector& injector) {
  dispatcher = injector.GetNamed<engine::ioc::Dispatcher>(engine::ioc::kContextDispatcher);
  eventData = injector.eventRecord();
  CoroutineService = injector.Get<ICoroutineService>();
  vfxService = injector.Get<IVFXService>();
  tutorialService = injector.Get<ITutorialService>();
  hapticsService = injector.Get<IHapticsService>();
  analyticsService = injector.Get<IAnalyticsService>();
  scene = &injector.scene();
}
