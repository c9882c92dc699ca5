// The win pop-up, shown 2 s after a win. Its title names the level just
// completed: the stored count has already been advanced by the win, so the
// count itself is that level's one-based number. Next loads the next level.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/ui_result_pop_up_view.h"

class UIWinPopUpView : public UIResultPopUpView {
 public:
  /// The title; Init puts the level number in place of "{0}".
  static constexpr std::string_view kTopTextFormat = "WOW LEVEL {0}\nCOMPLETED!";

  UIWinPopUpView()
      : UIResultPopUpView(
            {"UIWinPopUpView", kTopTextFormat, "nextButton", EGlobal::UIWinPopUpHide}) {}

  /// Set in the template.
  engine::Ref<engine::Button> nextButton;

  /// topText becomes "WOW LEVEL {level}\nCOMPLETED!" (the number as given).
  void Init(int32_t level);
  /// The button: a medium haptic (dropped during the haptics lock-out), then
  /// WorldDestroy, StageLoad, UIHUDHide and UIWinPopUpHide, in that order.
  void Next() { Leave(); }

 private:
  engine::Ref<engine::Button>& button() override { return nextButton; }
};
