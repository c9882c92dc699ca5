/*
 * Requests the win pop-up's removal by dispatching PrefabDestroy with its object name.
 */
#include "ui/ui_win_pop_up_hide_command.h"

#include <string>

#include "core/e_global.h"

void UIWinPopUpHideCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabDestroy, std::string(NAME));
}
