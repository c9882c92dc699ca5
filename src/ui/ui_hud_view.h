// The in-game display: the level number and a progress bar toward the
// finish. Init writes the one-based number of the level being played (the
// stored count of levels won + 1); every EGlobal::PlayerDistanceToFinishChange
// writes its progress into the slider as it comes, unclamped (the slider
// draws it clamped to its range).
//
// A HUD on its way out (deactivated by its hide, destroyed at the end of the
// frame) ignores progress: during a restart the new stage's reports belong
// to the new HUD alone.
#pragma once

#include <cstdint>

#include "core/base_ui_view.h"
#include "platform/ioc/ioc.h"
#include "platform/ui/ui.h"

class UIHUDView : public BaseUIView {
 public:
  /// Set in the template: the label for the level number.
  engine::Ref<engine::Text> levelText;
  /// Set in the template: the progress bar (its range is expected to be 0..1).
  engine::Ref<engine::Slider> distanceSlider;

  /// levelText becomes the decimal digits of levelNumber + 1.
  void Init(int32_t levelNumber);
  void OnRegister() override;
  void OnRemove() override {}
  /// The payload is the level progress, a float.
  void OnPlayerDistanceToFinishChange(engine::ioc::EventRecord& event);
};
