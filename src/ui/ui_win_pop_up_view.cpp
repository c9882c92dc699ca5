#include "ui/ui_win_pop_up_view.h"

#include <string>
#include <string_view>

#include "core/e_global.h"
#include "core/ihaptics_service.h"

void UIWinPopUpView::Init(int32_t level) {
  if (!topText) {
    scene().log().Error("UIWinPopUpView on '" + gameObject().name() + "': topText is not set");
    return;
  }
  std::string title(kTopTextFormat);
  // Widened first: the stored count is outside data and may be the largest int.
  title.replace(title.find("{0}"), 3, std::to_string(static_cast<int64_t>(level)));
  topText->text = std::move(title);
}

void UIWinPopUpView::OnRegister() {
  AttacheButtons();
}

void UIWinPopUpView::OnRemove() {}

void UIWinPopUpView::AttacheButtons() {
  if (!nextButton) {
    scene().log().Error("UIWinPopUpView on '" + gameObject().name() + "': nextButton is not set");
    return;
  }
  nextButton->onClick.AddListener(*this, &UIWinPopUpView::Next);
}

void UIWinPopUpView::Next() {
  if (hapticsService) hapticsService->Haptic(engine::HapticKind::MediumImpact);
  dispatcher->Dispatch(EGlobal::WorldDestroy);
  dispatcher->Dispatch(EGlobal::StageLoad);
  dispatcher->Dispatch(EGlobal::UIHUDHide);
  dispatcher->Dispatch(EGlobal::UIWinPopUpHide);
}
