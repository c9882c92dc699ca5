/*
 * Gives the stage's character a player controller and hands it to the level, whose per-frame
 * progress stays silent until it has one. Runs after the character and level steps, which supply
 * the two views.
 */
#include "level/controller_player_set_command.h"

#include "character/character_view.h"
#include "core/model_dictionary.h"
#include "input/player_controller_view.h"
#include "level/level_view.h"

void ControllerPlayerSetCommand::Execute() {
  const std::shared_ptr<ModelDictionary> dictionary = ModelDictionary::From(*eventData);
  if (!dictionary) return;
  // Both views are looked up before the component is added, so a failed lookup leaves the
  // character unchanged.
  CharacterView& character = dictionary->View<CharacterView>("PlayerCharacterView");
  LevelView& level = dictionary->View<LevelView>("LevelView");
  // Registration (and OnRegister, through the mediator) happens inside AddComponent.
  PlayerControllerView& controller = character.gameObject().AddComponent<PlayerControllerView>();
  level.InitPlayer(controller);
}
