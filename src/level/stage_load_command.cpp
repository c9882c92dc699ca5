/*
 * Builds nothing itself: it raises EGlobal::StageLoad and leaves the work to whatever is bound to
 * that event.
 */
#include "level/stage_load_command.h"

#include "core/e_global.h"

void StageLoadCommand::Execute() {
  dispatcher->Dispatch(EGlobal::StageLoad);
}
