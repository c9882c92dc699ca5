// A configuration asset: the character's tuning, an animation clip and an
// animator controller, each read from the same file.
#include "app/game_types.h"
#include "character/config_character.h"
#include "fuzz_file.h"
#include "platform/animation/animation.h"
#include "platform/resources/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("assets/Configs/Fuzz.json", data, size);
  engine::Scene scene;
  scene.log().SetEchoToStderr(false);
  RegisterGameTypes(scene.Module<engine::TypeRegistry>());
  RegisterGameAssetLoaders(scene.Module<engine::Resources>());
  engine::Resources& resources = scene.Module<engine::Resources>();
  resources.SetRoot(fuzz::ScratchFolder() / "assets");
  (void)resources.LoadAsset<ConfigCharacter>("Configs/Fuzz");
  resources.ClearCache();
  (void)resources.LoadAsset<engine::AnimationClip>("Configs/Fuzz");
  resources.ClearCache();
  (void)resources.LoadAsset<engine::AnimatorController>("Configs/Fuzz");
  return 0;
}
