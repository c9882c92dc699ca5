/*
 * Requests the swipe-right hint by dispatching PrefabLoad with its template path and an empty
 * callback.
 */
#include "ui/ui_swipe_right_tutorial_show_command.h"

#include <string>

#include "core/e_global.h"
#include "core/prefab_load_model.h"

void UISwipeRightTutorialShowCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabLoad, PrefabLoadModel(std::string(PATH), nullptr, {}));
}
