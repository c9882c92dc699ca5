/*
 * Requests the camera prefab through the dispatcher, with no parent and no callback.
 */
#include "cameras/camera_create_command.h"

#include "core/e_global.h"
#include "core/prefab_load_model.h"

void CameraCreateCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabLoad, PrefabLoadModel(std::string(PATH), nullptr, nullptr));
}
