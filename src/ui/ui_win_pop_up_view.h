// The win pop-up, shown 2 s after a win. Its title names the level just
// completed: the stored count has already been advanced by the win, so the
// count itself is that level's one-based number. Next loads the next level.
//
// The click handler goes with the button, which lives and dies with the
// pop-up; a click is also tied to this view's life, so it never runs on a
// view that is gone.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base_ui_pop_up_view.h"
#include "platform/ui/ui.h"

class UIWinPopUpView : public BaseUIPopUpView {
 public:
  /// The title; Init puts the level number in place of "{0}".
  static constexpr std::string_view kTopTextFormat = "WOW LEVEL {0}\nCOMPLETED!";

  /// Set in the template.
  engine::Ref<engine::Button> nextButton;
  /// Set in the template: the title.
  engine::Ref<engine::Text> topText;

  /// topText becomes "WOW LEVEL {level}\nCOMPLETED!" (the number as given).
  void Init(int32_t level);
  void OnRegister() override;
  void OnRemove() override;
  /// Adds Next as the click handler of nextButton.
  void AttacheButtons();
  /// The button: a medium haptic (dropped during the haptics lock-out), then
  /// WorldDestroy, StageLoad, UIHUDHide and UIWinPopUpHide, in that order.
  void Next();
};
