// Marks the root of the world template: the node a stage is built under.
#pragma once

#include "core/base_view.h"
#include "level/world_destroy_command.h"

class WorldView : public BaseView {
 public:
  void OnRegister() override {}
  void OnRemove() override {}
};

/// The world of the stage in play (the active object named "World"); null
/// when there is none.
inline engine::Ref<engine::GameObject> CurrentStage(engine::Scene* scene) {
  return engine::Ref<engine::GameObject>(scene ? scene->Find(WorldDestroyCommand::NAME) : nullptr);
}
