/*
 * Requests the HUD's removal by sending its name with PrefabDestroy.
 */
#include "ui/ui_hud_hide_command.h"

#include <string>

#include "core/e_global.h"

void UIHUDHideCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabDestroy, std::string(NAME));
}
