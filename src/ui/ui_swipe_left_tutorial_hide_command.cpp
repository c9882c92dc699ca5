/*
 * Requests the swipe-left hint's removal by dispatching PrefabDestroy with its object name.
 */
#include "ui/ui_swipe_left_tutorial_hide_command.h"

#include <string>

#include "core/e_global.h"

void UISwipeLeftTutorialHideCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabDestroy, std::string(NAME));
}
