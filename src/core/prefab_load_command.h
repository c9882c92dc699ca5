// EGlobal::PrefabLoad: instantiates a template and hands the instance to the
// requester's callback before the dispatch returns.
#pragma once

#include <string>

#include "core/base_command.h"
#include "core/prefab_load_model.h"

class PrefabLoadCommand : public BaseCommand {
 public:
  void Execute() override;
  /// Loads `path`, instantiates it under `parent` (null: scene root) named
  /// exactly as the template, then calls `action` with it. Failures are
  /// error lines and the callback is not called.
  void PrefabLoad(const std::string& path, engine::Transform* parent,
                  const PrefabLoadModel::Callback& action);
};
