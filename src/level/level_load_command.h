// Creates the chosen level template under the world and adds "LevelView".
#pragma once

#include <memory>
#include <string_view>

#include "core/base_command.h"
#include "core/model_dictionary.h"
#include "platform/scene/scene.h"

class LevelView;

class LevelLoadCommand : public BaseCommand {
 public:
  static constexpr std::string_view LEVELPATH = "Prefabs/Levels/";
  /// The model dictionary of the run, kept for the completion callback.
  std::shared_ptr<ModelDictionary> keyValuePairs;

  void Execute() override;
  void Action(LevelView& view);
};
