// The game's side of a fuzzing scene: its types and asset loaders, with the
// assets folder in this process's scratch folder and the log kept quiet.
#pragma once

#include "app/game_types.h"
#include "fuzz_file.h"
#include "platform/resources/resources.h"

namespace fuzz {

inline engine::Resources& GameResources(engine::Scene& scene) {
  scene.log().SetEchoToStderr(false);
  RegisterGameTypes(scene.Module<engine::TypeRegistry>());
  engine::Resources& resources = scene.Module<engine::Resources>();
  RegisterGameAssetLoaders(resources);
  resources.SetRoot(ScratchFolder() / "assets");
  return resources;
}

}  // namespace fuzz
