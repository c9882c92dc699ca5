/*
 * Copies the start node's pose once; later movement of the node has no effect.
 */
#include "cameras/main_camera_view.h"

void MainCameraView::Init(engine::Transform* cameraStartPosition) {
  if (!cameraStartPosition) return;
  transform().SetPositionAndRotation(cameraStartPosition->position(),
                                     cameraStartPosition->rotation());
}
