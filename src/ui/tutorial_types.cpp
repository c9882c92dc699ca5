/*
 * Makes the tutorial components and their template-set fields known by name, so a template can
 * create and fill them.
 */
#include "ui/tutorial_types.h"

#include "core/e_tutorials.h"
#include "ui/tutorial_component.h"
#include "ui/tutorial_set_input_trigger.h"
#include "ui/tutorial_slow_time_trigger.h"
#include "ui/ui_swipe_tutorial_view.h"

void RegisterTutorialTypes(engine::TypeRegistry& registry) {
  // The numbers must match the enumeration's own values; TutorialService walks them from
  // Level_1_Tutorial up to End, here 0 and 1.
  registry.Enum<ETutorials>(
      "ETutorials", {{"None", -1}, {"Level_1_Tutorial", 0}, {"Level_2_Tutorial", 1}, {"End", 2}});
  registry.Component<UISwipeTutorialView>("UISwipeTutorialView")
      .Field("canvasGroup", &UISwipeTutorialView::canvasGroup)
      .Field("swipeEvent", &UISwipeTutorialView::swipeEvent)
      .Field("uiCloseEvent", &UISwipeTutorialView::uiCloseEvent);
  registry.Component<TutorialComponent>("TutorialComponent")
      .Field("tutorialKey", &TutorialComponent::tutorialKey)
      .Field("tutorialObjects", &TutorialComponent::tutorialObjects);
  // The collider is not listed because Start takes it from the object.
  registry.Component<TutorialSetInputTrigger>("TutorialSetInputTrigger")
      .Field("inputs", &TutorialSetInputTrigger::inputs);
  registry.Component<TutorialSlowTimeTrigger>("TutorialSlowTimeTrigger")
      .Field("eventOnTrgger", &TutorialSlowTimeTrigger::eventOnTrgger);
}
