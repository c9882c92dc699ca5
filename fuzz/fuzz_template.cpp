// A template file from the assets folder, loaded and instantiated with the
// game's types, as a level or prefab would be.
#include "fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("assets/Prefabs/Fuzz.json", data, size);
  engine::Scene scene;
  engine::Resources& resources = fuzz::GameResources(scene);
  if (auto t = resources.LoadTemplate("Prefabs/Fuzz")) {
    engine::Scene::Construction holdBack(scene);
    (void)resources.Instantiate(*t, nullptr);
  }
  return 0;
}
