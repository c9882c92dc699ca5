/*
 * Gives the result pop-ups their shared title and button handling: the derived class supplies the
 * texts, hide key and button, and a click runs Leave, which dispatches the stage change.
 */
#include "ui/ui_result_pop_up_view.h"

#include <string>

#include "core/ihaptics_service.h"

void UIResultPopUpView::ShowTitle(int64_t number) {
  if (!topText) {
    scene().log().Error(std::string(shape_.viewName) + " on '" + gameObject().name() +
                        "': topText is not set");
    return;
  }
  std::string title(shape_.titleFormat);
  // The format must contain "{0}", since replace throws when find returns npos; only the first one
  // is filled, so 5 turns "LEVEL {0} FAILED" into "LEVEL 5 FAILED".
  title.replace(title.find("{0}"), 3, std::to_string(number));
  topText->text = std::move(title);
}

void UIResultPopUpView::OnRegister() {
  AttacheButtons();
}

void UIResultPopUpView::OnRemove() {}

void UIResultPopUpView::AttacheButtons() {
  engine::Ref<engine::Button>& pressed = button();
  if (!pressed) {
    scene().log().Error(std::string(shape_.viewName) + " on '" + gameObject().name() +
                        "': " + std::string(shape_.buttonField) + " is not set");
    return;
  }
  pressed->onClick.AddListener(*this, &UIResultPopUpView::Leave);
}

void UIResultPopUpView::Leave() {
  if (hapticsService) hapticsService->Haptic(engine::HapticKind::MediumImpact);
  dispatcher->Dispatch(EGlobal::WorldDestroy);
  dispatcher->Dispatch(EGlobal::StageLoad);
  dispatcher->Dispatch(EGlobal::UIHUDHide);
  // Comes last because it removes the pop-up this handler belongs to.
  dispatcher->Dispatch(shape_.hideKey);
}
