// Creates the rope under the solver, ties it to the character's hand and
// hands it to the character, which coils it.
#pragma once

#include <memory>
#include <string_view>

#include "core/base_command.h"
#include "core/model_dictionary.h"
#include "platform/scene/scene.h"

class CordRopeView;

class CordRopeCreateCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/Cord/Ropes/CordRope";
  /// The model dictionary of the run, kept for the completion callback.
  std::shared_ptr<ModelDictionary> keyValuePairs;

  void Execute() override;
  void Action(CordRopeView& view);
};
