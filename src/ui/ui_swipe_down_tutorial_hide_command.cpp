/*
 * Requests the swipe-down hint's removal by dispatching PrefabDestroy with its object name.
 */
#include "ui/ui_swipe_down_tutorial_hide_command.h"

#include <string>

#include "core/e_global.h"

void UISwipeDownTutorialHideCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabDestroy, std::string(NAME));
}
