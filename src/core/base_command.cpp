/*
 * Fills a command's shared members from the injector: services by interface type, the dispatcher
 * by name.
 */
#include "core/base_command.h"

#include "core/ianalytics_service.h"
#include "core/icoroutine_service.h"
#include "core/ihaptics_service.h"
#include "core/itutorial_service.h"
#include "core/ivfx_service.h"

void BaseCommand::Inject(engine::ioc::Injector& injector) {
  dispatcher = injector.GetNamed<engine::ioc::Dispatcher>(engine::ioc::kContextDispatcher);
  // Commands such as CordRopeCreateCommand read their model dictionary out of this record.
  eventData = injector.eventRecord();
  CoroutineService = injector.Get<ICoroutineService>();
  vfxService = injector.Get<IVFXService>();
  tutorialService = injector.Get<ITutorialService>();
  hapticsService = injector.Get<IHapticsService>();
  analyticsService = injector.Get<IAnalyticsService>();
  scene = &injector.scene();
}
