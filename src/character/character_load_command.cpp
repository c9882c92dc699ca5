/*
 * Creates the stage's character in two halves: Execute requests the prefab under the world object,
 * and Action finishes the set-up when it is handed the instance. Both halves share the dictionary
 * through a member. Action publishes the character as "PlayerCharacterView", the entry that
 * CamerasVirtualConfigCommand reads, so this step must come before the camera set-up.
 */
#include "character/character_load_command.h"

#include <stdexcept>
#include <string>

#include "character/character_view.h"
#include "character/config_character.h"
#include "core/e_global.h"
#include "core/prefab_load_model.h"
#include "level/level_view.h"
#include "level/world_view.h"
#include "platform/resources/resources.h"

void CharacterLoadCommand::Execute() {
  keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  WorldView& worldView = keyValuePairs->View<WorldView>("WorldView");
  // The callback captures this, so the command has to stay alive until Action has been called.
  dispatcher->Dispatch(EGlobal::PrefabLoad,
                       PrefabLoadModel(std::string(PATH), &worldView.transform(),
                                       [this](engine::GameObject& instance) { Action(instance); }));
}

void CharacterLoadCommand::Action(engine::GameObject& instance) {
  CharacterView* characterView = instance.GetComponent<CharacterView>();
  if (!characterView)
    throw std::runtime_error(std::string(PATH) + ": the root '" + instance.name() +
                             "' has no CharacterView");
  LevelView& levelView = keyValuePairs->View<LevelView>("LevelView");
  engine::Transform* start = levelView.PlayerStartTransform();
  if (!start)
    throw std::runtime_error("LevelView on '" + levelView.gameObject().name() +
                             "' has no playerStartTransform; the character cannot be placed");
  // The pose is set before the view is published and initialised, so code that reads it from then
  // on finds the character at the level's start.
  instance.transform().SetPositionAndRotation(start->position(), start->rotation());
  keyValuePairs->AddView("PlayerCharacterView", *characterView);
  engine::AssetPtr<ConfigCharacter> config =
      scene->Module<engine::Resources>().LoadAsset<ConfigCharacter>(CONFIGCHARACTER_PATH);
  if (!config)
    throw std::runtime_error("Resources.Load " + std::string(CONFIGCHARACTER_PATH) + " = NULL");
  characterView->Init(*config);
}
