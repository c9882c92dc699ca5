/*
 * Sets the frame pacing before dispatching the start event, so whatever that event runs finds both
 * settings made.
 */
#include "core/app_start_command.h"

#include "core/e_global.h"
#include "core/main_context_view.h"

void AppStartCommand::Execute() {
  engine::Time& time = scene->time();
  time.SetTargetFrameRate(time.displayRefreshRate());
  time.SetVSyncCount(0);
  dispatcher->Dispatch(MainContextView::Debug() ? EGlobal::AppStartDebug : EGlobal::AppStart);
}
