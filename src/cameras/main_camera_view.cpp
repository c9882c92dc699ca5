/*
 * Places the real camera at a start node and restores its lens.
 */
#include "cameras/main_camera_view.h"

#include "platform/render/render.h"

void MainCameraView::Init(engine::Transform* cameraStartPosition) {
  if (!cameraStartPosition) return;
  transform().SetPositionAndRotation(cameraStartPosition->position(),
                                     cameraStartPosition->rotation());
  if (engine::Camera* camera = GetComponent<engine::Camera>()) {
    // Captured once: if the first call reads 60 and a later one 40, 60 is written back.
    if (!startFieldOfView_) startFieldOfView_ = camera->fieldOfView;
    camera->fieldOfView = *startFieldOfView_;
  }
}
