// The lose pop-up, shown 1 s after a loss. A loss leaves the stored count
// unchanged, so its title shows the same number the HUD showed. Retry
// rebuilds the same level from its beginning.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/ui_result_pop_up_view.h"

class UILosePopUpView : public UIResultPopUpView {
 public:
  /// The title; Init puts the level number in place of "{0}".
  static constexpr std::string_view kTopTextFormat = "OH NO\nLEVEL {0} FAILED";

  UILosePopUpView()
      : UIResultPopUpView(
            {"UILosePopUpView", kTopTextFormat, "retryButton", EGlobal::UILosePopUpHide}) {}

  /// Set in the template.
  engine::Ref<engine::Button> retryButton;

  /// topText becomes "OH NO\nLEVEL {levelNumber + 1} FAILED".
  void Init(int32_t levelNumber);
  /// The button: a medium haptic (dropped during the haptics lock-out), then
  /// WorldDestroy, StageLoad, UIHUDHide and UILosePopUpHide, in that order.
  void Retry() { Leave(); }

 private:
  engine::Ref<engine::Button>& button() override { return retryButton; }
};
