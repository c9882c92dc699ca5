// The shape the win and lose pop-ups share: a title that names a level, and
// one button that gives a haptic and builds a stage again. Each pop-up gives
// its title format, the name of its button field and the key that hides it;
// the views keep their own names and fields.
//
// The click handler goes with the button, which lives and dies with the
// pop-up; a click is also tied to this view's life, so it never runs on a
// view that is gone.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base_ui_pop_up_view.h"
#include "core/e_global.h"
#include "platform/ui/ui.h"

class UIResultPopUpView : public BaseUIPopUpView {
 public:
  /// Set in the template: the title.
  engine::Ref<engine::Text> topText;

  void OnRegister() override;
  void OnRemove() override;
  /// Adds the button's handler (see Leave) to the pop-up's button.
  void AttacheButtons();

 protected:
  struct Shape {
    std::string_view viewName;     // the class, in log lines
    std::string_view titleFormat;  // "{0}" stands for the number
    std::string_view buttonField;  // in log lines
    EGlobal hideKey;
  };
  explicit UIResultPopUpView(const Shape& shape) : shape_(shape) {}

  /// topText becomes the title format with `number` in place of "{0}".
  void ShowTitle(int64_t number);
  /// A medium haptic (dropped during the haptics lock-out), then
  /// WorldDestroy, StageLoad, UIHUDHide and the hide key, in that order.
  void Leave();

 private:
  virtual engine::Ref<engine::Button>& button() = 0;
  Shape shape_;
};
