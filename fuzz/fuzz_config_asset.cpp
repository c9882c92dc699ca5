// A configuration asset: the character's tuning, an animation clip and an
// animator controller, each read from the same file.
#include "character/config_character.h"
#include "fuzz_game.h"
#include "platform/animation/animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("assets/Configs/Fuzz.json", data, size);
  engine::Scene scene;
  engine::Resources& resources = fuzz::GameResources(scene);
  (void)resources.LoadAsset<ConfigCharacter>("Configs/Fuzz");
  resources.ClearCache();
  (void)resources.LoadAsset<engine::AnimationClip>("Configs/Fuzz");
  resources.ClearCache();
  (void)resources.LoadAsset<engine::AnimatorController>("Configs/Fuzz");
  return 0;
}
