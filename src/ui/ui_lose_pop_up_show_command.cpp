/*
 * Loads the lose pop-up template and, if the triggering event carries a model dictionary, hands
 * its "Level" entry to the new view.
 */
#include "ui/ui_lose_pop_up_show_command.h"

#include <string>

#include "core/model_dictionary.h"
#include "core/template_view_load.h"
#include "ui/ui_lose_pop_up_view.h"

void UILosePopUpShowCommand::Execute() {
  // The callback captures this and Action reads eventData, so the command and its event must still
  // exist when it runs.
  LoadTemplateWithView<UILosePopUpView>(*dispatcher, std::string(PATH), nullptr, "UILosePopUpView",
                                        [this](UILosePopUpView& view) { Action(view); });
}

void UILosePopUpShowCommand::Action(UILosePopUpView& view) {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  const int32_t level = keyValuePairs->Int("Level");
  view.Init(level);
}
