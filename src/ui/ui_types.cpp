/*
 * Registers the UI components with the type registry, each under a type name and with the
 * references that a template fills in.
 */
#include "ui/ui_types.h"

#include "ui/ui_debug.h"
#include "ui/ui_hud_view.h"
#include "ui/ui_lose_pop_up_view.h"
#include "ui/ui_sound_toggle.h"
#include "ui/ui_win_pop_up_view.h"

void RegisterUiGameTypes(engine::TypeRegistry& registry) {
  // Each Field pairs the name templates use with the member it fills. A C++ member can be renamed
  // freely as long as its string stays; changing the string breaks templates that use it.
  registry.Component<UIHUDView>("UIHUDView")
      .Field("levelText", &UIHUDView::levelText)
      .Field("distanceSlider", &UIHUDView::distanceSlider);
  registry.Component<UIWinPopUpView>("UIWinPopUpView")
      .Field("nextButton", &UIWinPopUpView::nextButton)
      .Field("topText", &UIWinPopUpView::topText);
  registry.Component<UILosePopUpView>("UILosePopUpView")
      .Field("retryButton", &UILosePopUpView::retryButton)
      .Field("topText", &UILosePopUpView::topText);
  registry.Component<UIDebug>("UIDebug").Field("restartButton", &UIDebug::restartButton);
  // All three references are optional to the component, which checks each for null before use.
  registry.Component<UISoundToggle>("UISoundToggle")
      .Field("button", &UISoundToggle::button)
      .Field("onIcon", &UISoundToggle::onIcon)
      .Field("offIcon", &UISoundToggle::offIcon);
}
