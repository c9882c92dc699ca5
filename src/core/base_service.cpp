/*
 * Fills the members that services share; CoroutineService::Init relies on the scene pointer set
 * here.
 */
#include "core/base_service.h"

#include "core/icoroutine_service.h"

void BaseService::Inject(engine::ioc::Injector& injector) {
  dispatcher = injector.GetNamed<engine::ioc::Dispatcher>(engine::ioc::kContextDispatcher);
  coroutineService = injector.Get<ICoroutineService>();
  scene = &injector.scene();
}
