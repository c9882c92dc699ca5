/*
 * Brings the character into the stage in two phases: Execute takes the dictionary from the event
 * payload and requests the template, and Action does the rest once the view is handed over.
 * "WorldView" and "LevelView" must already be in the dictionary, so the world and level steps come
 * first.
 */
#include "level/character_load_command.h"

#include <stdexcept>
#include <string>

#include "character/character_view.h"
#include "character/config_character.h"
#include "core/template_view_load.h"
#include "level/level_view.h"
#include "level/world_view.h"
#include "platform/resources/resources.h"

void CharacterLoadCommand::Execute() {
  keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  WorldView& worldView = keyValuePairs->View<WorldView>("WorldView");
  // The callback captures a bare this, so the command has to stay alive until the view is
  // delivered.
  LoadTemplateWithView<CharacterView>(*dispatcher, std::string(PATH), &worldView.transform(),
                                      "CharacterView",
                                      [this](CharacterView& view) { Action(view); });
}

void CharacterLoadCommand::Action(CharacterView& characterView) {
  engine::GameObject& instance = characterView.gameObject();
  LevelView& levelView = keyValuePairs->View<LevelView>("LevelView");
  engine::Transform* start = levelView.PlayerStartTransform();
  // Checked before AddView, so a character that cannot be placed is never listed for later steps.
  if (!start)
    throw std::runtime_error("LevelView on '" + levelView.gameObject().name() +
                             "' has no playerStartTransform; the character cannot be placed");
  instance.transform().SetPositionAndRotation(start->position(), start->rotation());
  keyValuePairs->AddView("PlayerCharacterView", characterView);
  engine::AssetPtr<ConfigCharacter> config =
      scene->Module<engine::Resources>().LoadAsset<ConfigCharacter>(CONFIGCHARACTER_PATH);
  // Init takes the config by reference, so a null pointer has to be stopped here.
  if (!config)
    throw std::runtime_error("Resources.Load " + std::string(CONFIGCHARACTER_PATH) + " = NULL");
  characterView.Init(*config);
}
