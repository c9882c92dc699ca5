// Keeps its object upright: each frame its world rotation loses pitch and
// roll and keeps only its yaw.
#pragma once

#include "platform/scene/scene.h"

class HorizontalRotationOnlyComponent : public engine::Component {
 protected:
  void Update() override;
};
