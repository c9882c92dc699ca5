/*
 * Requests the lose pop-up's removal by dispatching PrefabDestroy with its object name.
 */
#include "ui/ui_lose_pop_up_hide_command.h"

#include <string>

#include "core/e_global.h"

void UILosePopUpHideCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabDestroy, std::string(NAME));
}
