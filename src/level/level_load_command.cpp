#include "level/level_load_command.h"

#include <string>

#include "core/e_global.h"
#include "core/prefab_load_model.h"
#include "level/e_levels.h"
#include "level/level_view.h"
#include "level/world_view.h"

void LevelLoadCommand::Execute() {
  keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  const int32_t currentLevel = keyValuePairs->Int("CurrentLevel");
  WorldView& worldView = keyValuePairs->View<WorldView>("WorldView");
  const std::string path = std::string(LEVELPATH) + ELevelsName(static_cast<ELevels>(currentLevel));
  dispatcher->Dispatch(EGlobal::PrefabLoad,
                       PrefabLoadModel(path, &worldView.transform(),
                                       [this](engine::GameObject& instance) { Action(instance); }));
}

void LevelLoadCommand::Action(engine::GameObject& instance) {
  LevelView* levelView = instance.GetComponent<LevelView>();
  if (!levelView) {
    scene->log().Error("level template '" + instance.name() + "' has no LevelView on its root");
    return;
  }
  keyValuePairs->AddView("LevelView", *levelView);
}
