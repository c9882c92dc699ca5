/*
 * Requests the swipe-right hint's removal by dispatching PrefabDestroy with its object name.
 */
#include "ui/ui_swipe_right_tutorial_hide_command.h"

#include <string>

#include "core/e_global.h"

void UISwipeRightTutorialHideCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabDestroy, std::string(NAME));
}
