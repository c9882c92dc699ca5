// The lose pop-up, shown 1 s after a loss. A loss leaves the stored count
// unchanged, so its title shows the same number the HUD showed. Retry
// rebuilds the same level from its beginning.
//
// The click handler goes with the button, which lives and dies with the
// pop-up; a click is also tied to this view's life, so it never runs on a
// view that is gone.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base_ui_pop_up_view.h"
#include "platform/ui/ui.h"

class UILosePopUpView : public BaseUIPopUpView {
 public:
  /// The title; Init puts the level number in place of "{0}".
  static constexpr std::string_view kTopTextFormat = "OH NO\nLEVEL {0} FAILED";

  /// Set in the template.
  engine::Ref<engine::Button> retryButton;
  /// Set in the template: the title.
  engine::Ref<engine::Text> topText;

  /// topText becomes "OH NO\nLEVEL {levelNumber + 1} FAILED".
  void Init(int32_t levelNumber);
  void OnRegister() override;
  void OnRemove() override;
  /// Adds Retry as the click handler of retryButton.
  void AttacheButtons();
  /// The button: a medium haptic (dropped during the haptics lock-out), then
  /// WorldDestroy, StageLoad, UIHUDHide and UILosePopUpHide, in that order.
  void Retry();
};
