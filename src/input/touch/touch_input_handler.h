// TouchInputHandler: the component on the template "Prefabs/[TouchInput]"
// that owns the game's touch tracker and runs it once per frame.
//
// The newest handler wins: when one wakes, the scene object of the handler
// registered before it is destroyed and the new one becomes INSTANCE; with
// autoEnabledOnStart it switches input on at once. The shared tracker is
// created on the first request of TOUCH_MANAGER() from the Settings of the
// handler registered then, reads the touches of that handler's scene, and
// lives for the rest of the process (a later handler does not replace it).
//
// These statics are the process-wide state of the touch module; tests reset
// INSTANCE and touchManager between cases.
#pragma once

#include <memory>

#include "input/touch/touch_manager.h"
#include "input/touch/touch_manager_settings.h"
#include "platform/reflect/reflect.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

namespace QuillfenTools::TouchInput {

class TouchInputHandler : public engine::Component {
 public:
  enum class CursorMode : int32_t { NAV3D = 0, MENU = 1 };

  /// The registered handler (null when none lives).
  static engine::Ref<TouchInputHandler> INSTANCE;
  /// The shared tracker, created by TOUCH_MANAGER().
  static std::unique_ptr<TouchManager> touchManager;
  /// Whether SetCursorMode does anything; nothing sets it.
  static bool USE_CURSOR_MODE;
  /// The shared tracker; created on the first request from the registered
  /// handler's Settings. Null while there is neither a tracker nor a handler.
  static TouchManager* TOUCH_MANAGER();

  /// The touch settings asset (template field "Settings").
  engine::AssetPtr<TouchManagerSettings> Settings;
  /// Switch input on as soon as the handler wakes (template field).
  bool autoEnabledOnStart = false;

  /// Whether the per-frame step runs.
  bool IsInputActive() const { return isInputActive_; }
  bool PlayerControllerReady() const { return true; }

  /// Same as SetActive(true).
  virtual void Initialise();
  /// Does nothing.
  virtual void ResetControls();
  /// Cancels a pending delayed activation, then switches input.
  void SetActive(bool value);
  /// Cancels a pending delayed activation, then switches input to `value`
  /// after `delay` seconds of game time (at least one frame later). Nothing
  /// happens while the handler's object is inactive.
  void SetActiveWithDelay(bool value, float delay);
  /// With USE_CURSOR_MODE: NAV3D locks the platform's cursor, MENU frees it.
  void SetCursorMode(CursorMode mode);

 protected:
  void Awake() override;
  /// The per-frame step: runs the tracker while input is active, on the
  /// registered handler only.
  void Update() override;

 private:
  bool isInputActive_ = false;
  engine::RoutineHandle pendingActivation_;
};

}  // namespace QuillfenTools::TouchInput
