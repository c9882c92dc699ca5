/*
 * Rebuilds the world rotation from yaw alone, whatever the parent's tilt.
 */
#include "character/horizontal_rotation_only_component.h"

void HorizontalRotationOnlyComponent::Update() {
  const float yaw = transform().eulerAngles().y;
  transform().SetRotation(engine::Euler(0, yaw, 0));
}
