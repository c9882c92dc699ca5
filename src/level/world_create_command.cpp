#include "level/world_create_command.h"

#include "core/e_global.h"
#include "core/model_dictionary.h"
#include "core/prefab_load_model.h"
#include "level/world_view.h"

void WorldCreateCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabLoad,
                       PrefabLoadModel(std::string(PATH), nullptr,
                                       [this](engine::GameObject& instance) { Action(instance); }));
}

void WorldCreateCommand::Action(engine::GameObject& instance) {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  WorldView* worldView = instance.GetComponent<WorldView>();
  if (!worldView) {
    scene->log().Error(std::string(PATH) + ": the root '" + instance.name() + "' has no WorldView");
    return;
  }
  keyValuePairs->AddView("WorldView", *worldView);
}
