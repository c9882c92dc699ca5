/*
 * Requests the rig prefab through the dispatcher, with no parent and no callback.
 */
#include "cameras/cameras_virtual_create_command.h"

#include "core/e_global.h"
#include "core/prefab_load_model.h"

void CamerasVirtualCreateCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabLoad, PrefabLoadModel(std::string(PATH), nullptr, nullptr));
}
