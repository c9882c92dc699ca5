// A template file from the assets folder, loaded and instantiated with the
// game's types, as a level or prefab would be.
#include "app/game_types.h"
#include "fuzz_file.h"
#include "platform/resources/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("assets/Prefabs/Fuzz.json", data, size);
  engine::Scene scene;
  scene.log().SetEchoToStderr(false);
  RegisterGameTypes(scene.Module<engine::TypeRegistry>());
  RegisterGameAssetLoaders(scene.Module<engine::Resources>());
  engine::Resources& resources = scene.Module<engine::Resources>();
  resources.SetRoot(fuzz::ScratchFolder() / "assets");
  if (auto t = resources.LoadTemplate("Prefabs/Fuzz")) {
    engine::Scene::Construction holdBack(scene);
    (void)resources.Instantiate(*t, nullptr);
  }
  return 0;
}
