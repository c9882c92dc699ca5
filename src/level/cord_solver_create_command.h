// Creates the rope solver under the world and adds "CordSolverView".
#pragma once

#include <memory>
#include <string_view>

#include "core/base_command.h"
#include "core/model_dictionary.h"
#include "platform/scene/scene.h"

class CordSolverView;

class CordSolverCreateCommand : public BaseCommand {
 public:
  static constexpr std::string_view PATH = "Prefabs/Cord/CordSolver";
  /// The model dictionary of the run, kept for the completion callback.
  std::shared_ptr<ModelDictionary> keyValuePairs;

  void Execute() override;
  void Action(CordSolverView& view);
};
