#include "ui/ui_win_pop_up_show_command.h"

#include <string>

#include "core/e_global.h"
#include "core/model_dictionary.h"
#include "core/prefab_load_model.h"
#include "ui/ui_win_pop_up_view.h"

void UIWinPopUpShowCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabLoad,
                       PrefabLoadModel(std::string(PATH), nullptr,
                                       [this](engine::GameObject& instance) { Action(instance); }));
}

void UIWinPopUpShowCommand::Action(engine::GameObject& instance) {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  const int32_t level = keyValuePairs->Int("Level");
  UIWinPopUpView* view = instance.GetComponent<UIWinPopUpView>();
  if (!view) {
    scene->log().Error(std::string(PATH) + ": the root '" + instance.name() +
                       "' has no UIWinPopUpView");
    return;
  }
  view->Init(level);
}
