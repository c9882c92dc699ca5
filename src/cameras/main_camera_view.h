// The view on the real camera. The camera is otherwise driven by its brain
// (the live shot); Init only puts it where a new stage's filming starts.
#pragma once

#include <optional>

#include "core/base_view.h"
#include "platform/scene/scene.h"

class MainCameraView : public BaseView {
 public:
  void OnRegister() override {}
  void OnRemove() override {}

  /// Puts the camera at the world position and rotation of
  /// `cameraStartPosition`; a null node changes nothing. The camera's field
  /// of view goes back to the one its template gives (the start shot's), so
  /// a stage after a finish shot does not open through the finish lens.
  void Init(engine::Transform* cameraStartPosition);

 private:
  std::optional<float> startFieldOfView_;  // degrees, as the camera first had it
};
