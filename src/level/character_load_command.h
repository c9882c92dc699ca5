// Creates the character under the world, puts it on the level's start,
// adds "PlayerCharacterView" to the model dictionary and configures it from
// "Configs/CharacterConfig".
#pragma once

#include <memory>
#include <string_view>

#include "core/base_command.h"
#include "core/model_dictionary.h"
#include "platform/scene/scene.h"

class CharacterView;

class CharacterLoadCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/Characters/Player_stickman";
  static constexpr std::string_view CONFIGCHARACTER_PATH = "Configs/CharacterConfig";
  /// The model dictionary of the run, kept for the completion callback.
  std::shared_ptr<ModelDictionary> keyValuePairs;

  void Execute() override;
  void Action(CharacterView& view);
};
