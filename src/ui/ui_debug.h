// The debug restart: a small button in a corner of the start scene that
// rebuilds the stage at once, for trying a level again and again. It is
// there only with the debug start (lashline --level); on the desktop the R
// key presses it too.
//
// A restart leaves the game as a fresh stage load does: the HUD, any pop-up
// and any swipe hint of the old stage go first, then EGlobal::WorldDestroy
// and EGlobal::StageLoad. The old world's end restores the clock (normal
// time scale and physics step) at the end of the frame, and a result wait
// still running belongs to the old stage and shows nothing.
#pragma once

#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

class UIDebug : public engine::Component {
 public:
  /// Set in the scene.
  engine::Ref<engine::Button> restartButton;

  void Restart();

 protected:
  void Start() override;
  void Update() override;
};
