/*
 * Creates one host object in Init and starts routines on it, so Init must run before Execute.
 */
#include "core/coroutine_service.h"

#include "platform/routines/routines.h"

void CoroutineService::Init() {
  engine::GameObject& host = scene->CreateObject("CoroutineExecutor");
  coroutineExecutor = engine::Ref<CoroutineExecutor>(host.AddComponent<CoroutineExecutor>());
  host.SetKeepAcrossLoads(true);
}

void CoroutineService::Execute(engine::Routine routine) {
  CoroutineExecutor* host = coroutineExecutor.Get();
  if (!host) {
    // Before injection the scene is null as well, so there is no log to write to and the routine
    // is dropped silently.
    if (scene)
      scene->log().Error(
          "CoroutineService.Execute: no CoroutineExecutor (Init has not run); routine dropped");
    return;
  }
  scene->Module<engine::Routines>().Start(*host, std::move(routine));
}
