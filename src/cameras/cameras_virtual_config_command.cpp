/*
 * Takes the new character from the sequence's dictionary and looks up the rig and the main camera
 * in the scene. Both look-ups must succeed before anything is changed, so a failure leaves the
 * shots and the camera as they were.
 */
#include "cameras/cameras_virtual_config_command.h"

#include <stdexcept>

#include "cameras/main_camera_view.h"
#include "cameras/virtual_cameras_view.h"
#include "character/character_view.h"
#include "core/model_dictionary.h"
#include "platform/render/render.h"

void CamerasVirtualConfigCommand::Execute() {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  CharacterView& character = keyValuePairs->View<CharacterView>("PlayerCharacterView");

  engine::GameObject* rig = scene->Find("VirtualCameras");
  VirtualCamerasView* virtualCameras = rig ? rig->GetComponent<VirtualCamerasView>() : nullptr;
  if (!virtualCameras)
    throw std::runtime_error("camera set-up: no active 'VirtualCameras' with a VirtualCamerasView");
  engine::Camera* camera = engine::Camera::main(*scene);
  MainCameraView* mainCamera = camera ? camera->GetComponent<MainCameraView>() : nullptr;
  if (!mainCamera) throw std::runtime_error("camera set-up: the main camera has no MainCameraView");

  virtualCameras->Init(&character.transform());
  // A character without a camera start node leaves the camera where it is, since Init ignores
  // null.
  mainCamera->Init(character.CameraStarPosition());
}
