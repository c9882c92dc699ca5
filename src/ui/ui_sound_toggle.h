// The HUD's sound switch: a speaker button in the top corner. A tap turns
// the game's sound off or on through the scene's SoundService, which
// stores the choice (the setting "sound"), so it holds across restarts.
// The speaker shows its waves while sound is on and a cross while it is
// off; each new HUD shows the state as it is. A plain component (not a
// view): it reaches the sound service as a scene module and does nothing
// but show "on" where the scene has none.
#pragma once

#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

class UISoundToggle : public engine::Component {
 public:
  engine::Ref<engine::Button> button;       // template
  engine::Ref<engine::GameObject> onIcon;   // template: shown while sound is on
  engine::Ref<engine::GameObject> offIcon;  // template: shown while sound is off

  /// The click: flips the switch and the icon.
  void Toggle();

 protected:
  void Start() override;

 private:
  void ShowState();
};
