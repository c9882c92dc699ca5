// A swipe hint: one of the four hint templates, shown at the scene root by
// its show command. It fades in when it registers; each arrival of its
// swipeEvent or of EGlobal::Lose starts a fade-out, at whose end it
// dispatches uiCloseEvent (the matching hide event, which removes it by
// name). Nothing else removes a hint. Both fades take kFadeSeconds of game
// time with the tweening library's default ease.
//
// The fades are tied to this view and its group: a hint destroyed while a
// fade runs stops there and sends nothing.
#pragma once

#include "core/base_view.h"
#include "core/e_global.h"
#include "platform/ui/ui.h"

class UISwipeTutorialView : public BaseView {
 public:
  /// Length of each fade, seconds of game time.
  static constexpr float kFadeSeconds = 0.2f;

  /// Set in the template: the opacity of the hint's interface tree.
  engine::Ref<engine::CanvasGroup> canvasGroup;
  /// Set in the template: the swipe that closes the hint.
  EGlobal swipeEvent = EGlobal::None;
  /// Set in the template: sent once the hint has faded out.
  EGlobal uiCloseEvent = EGlobal::None;

  void OnRegister() override;
  void OnRemove() override {}
  /// Alpha to 0, then a fade to 1.
  void OpenAnimation();
  void OnSwipe();
  /// A fade from the current alpha to 0, then uiCloseEvent. Without a
  /// canvasGroup the hint cannot fade and closes at once.
  void CloseAnimation();
};
