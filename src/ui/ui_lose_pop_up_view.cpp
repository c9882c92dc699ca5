#include "ui/ui_lose_pop_up_view.h"

#include <string>
#include <string_view>

#include "core/e_global.h"
#include "core/ihaptics_service.h"
#include "core/level_count.h"

void UILosePopUpView::Init(int32_t levelNumber) {
  if (!topText) {
    scene().log().Error("UILosePopUpView on '" + gameObject().name() + "': topText is not set");
    return;
  }
  std::string title(kTopTextFormat);
  title.replace(title.find("{0}"), 3, std::to_string(level_count::Shown(levelNumber)));
  topText->text = std::move(title);
}

void UILosePopUpView::OnRegister() {
  AttacheButtons();
}

void UILosePopUpView::OnRemove() {}

void UILosePopUpView::AttacheButtons() {
  if (!retryButton) {
    scene().log().Error("UILosePopUpView on '" + gameObject().name() + "': retryButton is not set");
    return;
  }
  retryButton->onClick.AddListener(*this, &UILosePopUpView::Retry);
}

void UILosePopUpView::Retry() {
  if (hapticsService) hapticsService->Haptic(engine::HapticKind::MediumImpact);
  dispatcher->Dispatch(EGlobal::WorldDestroy);
  dispatcher->Dispatch(EGlobal::StageLoad);
  dispatcher->Dispatch(EGlobal::UIHUDHide);
  dispatcher->Dispatch(EGlobal::UILosePopUpHide);
}
