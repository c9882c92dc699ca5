#include "ui/ui_hud_show_command.h"

#include <string>

#include "core/e_global.h"
#include "core/model_dictionary.h"
#include "core/prefab_load_model.h"
#include "ui/ui_hud_view.h"

void UIHUDShowCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabLoad,
                       PrefabLoadModel(std::string(PATH), nullptr,
                                       [this](engine::GameObject& instance) { Action(instance); }));
}

void UIHUDShowCommand::Action(engine::GameObject& instance) {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  const int32_t level = keyValuePairs->Int("Level");
  UIHUDView* view = instance.GetComponent<UIHUDView>();
  if (!view) {
    scene->log().Error(std::string(PATH) + ": the root '" + instance.name() + "' has no UIHUDView");
    return;
  }
  view->Init(level);
}
