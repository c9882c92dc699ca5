/*
 * Fills the type registry so that camera templates can name these components and set their fields.
 * The engine's types go in first, then the game's views, whose shot fields hold engine virtual
 * cameras.
 */
#include "cameras/cameras_types.h"

#include "cameras/finish_camera_trigger_view.h"
#include "cameras/main_camera_view.h"
#include "cameras/virtual_cameras_view.h"
#include "platform/cameras/cameras.h"
#include "platform/render/render.h"

void RegisterCamerasGameTypes(engine::TypeRegistry& registry) {
  // One name stands for a whole engine group: if "MeshRenderer" is already known, the render types
  // are taken as registered and are not added a second time.
  if (!registry.Find("MeshRenderer")) engine::RegisterRenderTypes(registry);
  if (!registry.Find("VirtualCamera")) engine::RegisterCamerasTypes(registry);
  registry.Component<MainCameraView>("MainCameraView");
  registry.Component<VirtualCamerasView>("VirtualCamerasView")
      .Field("runnerCamera", &VirtualCamerasView::runnerCamera)
      .Field("jumpForwardCamera", &VirtualCamerasView::jumpForwardCamera)
      .Field("jumpLeftCamera", &VirtualCamerasView::jumpLeftCamera)
      .Field("jumpRightCamera", &VirtualCamerasView::jumpRightCamera)
      .Field("slideCamera", &VirtualCamerasView::slideCamera)
      .Field("startCamera", &VirtualCamerasView::startCamera)
      .Field("finishCamera", &VirtualCamerasView::finishCamera);
  registry.Component<FinishCameraTriggerView>("FinishCameraTriggerView");
}
