/*
 * Fills the HUD's level label through Init and moves its slider from the progress events
 * OnRegister subscribes to; a missing widget is logged and leaves the other working.
 */
#include "ui/ui_hud_view.h"

#include <any>
#include <string>

#include "core/e_global.h"
#include "core/level_count.h"

void UIHUDView::Init(int32_t levelNumber) {
  if (!levelText) {
    scene().log().Error("UIHUDView on '" + gameObject().name() + "': levelText is not set");
    return;
  }
  levelText->text = std::to_string(level_count::Shown(levelNumber));
}

void UIHUDView::OnRegister() {
  if (!distanceSlider) {
    scene().log().Error("UIHUDView on '" + gameObject().name() + "': distanceSlider is not set");
  }
  listeners.Add(*dispatcher, EGlobal::PlayerDistanceToFinishChange, this,
                &UIHUDView::OnPlayerDistanceToFinishChange);
}

void UIHUDView::OnPlayerDistanceToFinishChange(engine::ioc::EventRecord& event) {
  // The payload must hold exactly a float, or the cast throws, even while the HUD is inactive.
  const float progress = std::any_cast<float>(event.payload());
  if (!isActiveAndEnabled() || !distanceSlider) return;
  distanceSlider->value = progress;
}
