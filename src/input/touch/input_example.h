// InputExample: a diagnostic overlay for touches. For every finger down it
// shows a panel (an instance of panelPrefab under panelContainer) whose
// first four children carry TouchLabels: the finger id, whether it is over
// the user interface ("True"/"False"), its distance from where it landed and
// how long it has been held (both with two decimals). Each tap drops a
// tapMarkerPrefab instance under this component's object for 0.1 s of game
// time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "input/touch/base_touch_input.h"
#include "platform/scene/scene.h"

namespace QuillfenTools::TouchInput {

class InputExample : public BaseTouchInput {
 public:
  /// How long a tap marker stays, seconds of game time.
  static constexpr float kTapMarkerSeconds = 0.1f;

  /// Resource path of the panel template.
  std::string panelPrefab;
  /// Where panels are created (null: the scene root).
  engine::Ref<engine::Transform> panelContainer;
  /// Resource path of the tap marker template.
  std::string tapMarkerPrefab;
  /// The panel of each finger down.
  std::map<int32_t, engine::Ref<engine::GameObject>> fingerPanels;

 protected:
  void OnDown(FingerTouch& finger) override;
  void OnHeld(FingerTouch& finger) override;
  void OnUp(FingerTouch& finger) override;
  void OnTap(FingerTouch& finger) override;

 private:
  void Fill(engine::GameObject& panel, const FingerTouch& finger);
  void RemovePanel(int32_t fingerId);
};

}  // namespace QuillfenTools::TouchInput
