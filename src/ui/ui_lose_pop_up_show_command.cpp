#include "ui/ui_lose_pop_up_show_command.h"

#include <string>

#include "core/e_global.h"
#include "core/model_dictionary.h"
#include "core/prefab_load_model.h"
#include "ui/ui_lose_pop_up_view.h"

void UILosePopUpShowCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabLoad,
                       PrefabLoadModel(std::string(PATH), nullptr,
                                       [this](engine::GameObject& instance) { Action(instance); }));
}

void UILosePopUpShowCommand::Action(engine::GameObject& instance) {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  const int32_t level = keyValuePairs->Int("Level");
  UILosePopUpView* view = instance.GetComponent<UILosePopUpView>();
  if (!view) {
    scene->log().Error(std::string(PATH) + ": the root '" + instance.name() +
                       "' has no UILosePopUpView");
    return;
  }
  view->Init(level);
}
