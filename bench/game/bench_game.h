// What the game's benchmarks share: a scene set up as the executable sets
// it up (the game's types and asset kinds, the publisher SDK, settings in
// memory, the shipped assets), the largest level, and the start scene
// instantiated with a forced level.
#pragma once

#include <memory>
#include <string>

#include "app/game_types.h"
#include "character/character_view.h"
#include "character/move_component.h"
#include "core/main_context_view.h"
#include "platform/publisher/publisher.h"
#include "platform/resources/resources.h"
#include "platform/settings/settings.h"

namespace bench_game {

/// A fresh scene ready to load the game's data files.
inline std::unique_ptr<engine::Scene> MakeGameScene() {
  auto scene = std::make_unique<engine::Scene>();
  scene->log().SetEchoToStderr(false);
  RegisterGameTypes(scene->Module<engine::TypeRegistry>());
  scene->Module<Quillfen::SorbSDK::QuillfenSDKStartup>();
  scene->SetModule(
      std::make_unique<engine::Settings>(*scene, std::make_unique<engine::MemorySettingsStore>()));
  engine::Resources& resources = scene->Module<engine::Resources>();
  resources.SetRoot(LASHLINE_BENCH_ASSETS);
  RegisterGameAssetLoaders(resources);
  return scene;
}

struct Level {
  ELevels level = ELevels::Level_1F;
  std::string name;    // its template's name
  size_t objects = 0;  // objects in its template
};

/// The level whose template has the most objects.
inline Level LargestLevel(engine::Scene& scene) {
  const engine::EnumInfo* levels = scene.Module<engine::TypeRegistry>().FindEnum("ELevels");
  engine::Resources& resources = scene.Module<engine::Resources>();
  Level largest;
  if (!levels) return largest;
  for (const auto& [member, value] : levels->members) {
    const std::string path = "Prefabs/Levels/" + member;
    auto level = resources.Exists(path) ? resources.LoadTemplate(path) : nullptr;
    if (level && level->objectCount() > largest.objects)
      largest = {static_cast<ELevels>(value), member, level->objectCount()};
  }
  return largest;
}

/// Builds the start scene, forces `level` (a debug start) and awakens it,
/// which loads the first stage. Null without a start scene.
inline MainContextView* StartOn(engine::Scene& scene, ELevels level) {
  engine::GameObject* root = nullptr;
  {
    engine::Scene::Construction holdBack(scene);
    root = scene.Module<engine::Resources>().Instantiate("Scenes/Main", nullptr);
  }
  auto* view = root ? root->GetComponent<MainContextView>() : nullptr;
  if (!view) return nullptr;
  view->debug = true;
  view->level = level;
  scene.Awaken(*root);
  return view;
}

/// Why the stage's character is not running, or "" when it is: a frame
/// benchmark of a run that never started measures a different scene.
inline std::string NotRunning(engine::Scene& scene) {
  engine::GameObject* found = scene.Find("Player_stickman");
  CharacterView* character = found ? found->GetComponent<CharacterView>() : nullptr;
  if (!character) return "no character on the stage";
  const ECharacterState state = character->CharacterState();
  if (state == ECharacterState::Idle) return "the run never started (the character stands idle)";
  if (character->HasFinished()) return "the run is over (the character is dead or dancing)";
  if (!character->moveComponent || !character->moveComponent->enabled())
    return "the character's drive is off";
  return "";
}

}  // namespace bench_game
