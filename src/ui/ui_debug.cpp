/*
 * Restarts the stage from a button or a key. Both ways end in Restart, which clears the old
 * stage's interface, then its world, then asks for a new stage, all through the context's
 * dispatcher.
 */
#include "ui/ui_debug.h"

#include <string_view>

#include "core/e_global.h"
#include "core/main_context_view.h"
#include "platform/input/input.h"
#include "ui/ui_hud_hide_command.h"
#include "ui/ui_lose_pop_up_hide_command.h"
#include "ui/ui_swipe_down_tutorial_hide_command.h"
#include "ui/ui_swipe_left_tutorial_hide_command.h"
#include "ui/ui_swipe_right_tutorial_hide_command.h"
#include "ui/ui_swipe_up_tutorial_hide_command.h"
#include "ui/ui_win_pop_up_hide_command.h"

void UIDebug::Start() {
  // Outside the debug start the button is not part of the game.
  if (!MainContextView::Debug()) {
    gameObject().SetActive(false);
    return;
  }
  if (!restartButton) {
    scene().log().Error("UIDebug on '" + gameObject().name() + "': restartButton is not set");
    return;
  }
  // Reached only in a debug start with the button set; the key in Update does not need the button.
  restartButton->onClick.AddListener(*this, &UIDebug::Restart);
}

void UIDebug::Update() {
  // The input module is optional: a scene without one just has no key.
  if (engine::Input* input = scene().FindModule<engine::Input>(); input && input->KeyPressed('R'))
    Restart();
}

void UIDebug::Restart() {
  auto dispatcher = MainContextView::Dispatcher();
  if (!dispatcher) return;
  // What the old stage put on screen goes with it; each hide only where
  // there is something to hide.
  const struct {
    std::string_view name;
    EGlobal hide;
  } onScreen[] = {
      {UIWinPopUpHideCommand::NAME, EGlobal::UIWinPopUpHide},
      {UILosePopUpHideCommand::NAME, EGlobal::UILosePopUpHide},
      {UIHUDHideCommand::NAME, EGlobal::UIHUDHide},
      {UISwipeUpTutorialHideCommand::NAME, EGlobal::UISwipeUpTutorialHide},
      {UISwipeDownTutorialHideCommand::NAME, EGlobal::UISwipeDownTutorialHide},
      {UISwipeLeftTutorialHideCommand::NAME, EGlobal::UISwipeLeftTutorialHide},
      {UISwipeRightTutorialHideCommand::NAME, EGlobal::UISwipeRightTutorialHide},
  };
  // The hides run before StageLoad, while a name can only match the old stage's object; afterwards
  // the new HUD would carry the same name.
  for (const auto& piece : onScreen) {
    if (scene().Find(piece.name)) dispatcher->Dispatch(piece.hide);
  }
  // The old world must go before the load creates its successor.
  dispatcher->Dispatch(EGlobal::WorldDestroy);
  dispatcher->Dispatch(EGlobal::StageLoad);
}
