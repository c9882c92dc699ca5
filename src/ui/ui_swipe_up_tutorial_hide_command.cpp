/*
 * Requests the swipe-up hint's removal by dispatching PrefabDestroy with its object name.
 */
#include "ui/ui_swipe_up_tutorial_hide_command.h"

#include <string>

#include "core/e_global.h"

void UISwipeUpTutorialHideCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabDestroy, std::string(NAME));
}
