/*
 * Takes a hint from fade-in to its close event: OnRegister subscribes and opens it, then the swipe
 * or a loss leads through OnSwipe to CloseAnimation.
 */
#include "ui/ui_swipe_tutorial_view.h"

#include "platform/tween/tween.h"

void UISwipeTutorialView::OnRegister() {
  if (dispatcher) {
    listeners.Add(*dispatcher, swipeEvent, this, &UISwipeTutorialView::OnSwipe);
    listeners.Add(*dispatcher, EGlobal::Lose, this, &UISwipeTutorialView::OnSwipe);
  }
  OpenAnimation();
}

void UISwipeTutorialView::OpenAnimation() {
  engine::CanvasGroup* group = canvasGroup.Get();
  if (!group) {
    scene().log().Error("UISwipeTutorialView on '" + gameObject().name() +
                        "': canvasGroup is not set");
    return;
  }
  // The fade starts from the current alpha, so without this a group already at 1 would show no
  // fade-in.
  group->SetAlpha(0);
  scene().Module<engine::Tweens>().Fade(*group, 1, kFadeSeconds).SetLink(*this);
}

void UISwipeTutorialView::OnSwipe() {
  CloseAnimation();
}

void UISwipeTutorialView::CloseAnimation() {
  engine::CanvasGroup* group = canvasGroup.Get();
  // Captures this, so the fade that calls it later must stay linked to the view.
  auto close = [this] {
    if (dispatcher) dispatcher->Dispatch(uiCloseEvent);
  };
  if (!group) {
    close();
    return;
  }
  scene().Module<engine::Tweens>().Fade(*group, 0, kFadeSeconds).SetLink(*this).OnComplete(close);
}
