/*
 * Runs the routine service's Init, which must come before the first routine is started.
 */
#include "core/coroutine_service_init_command.h"

#include "core/icoroutine_service.h"

void CoroutineServiceInitCommand::Execute() {
  CoroutineService->Init();
}
