// TouchInputHandler: the component on the template "Prefabs/[TouchInput]"
// that owns the game's touch tracker and runs it once per frame.
//
// The newest handler wins: when one wakes, the scene object of the handler
// registered before it in the same scene is destroyed and the new one
// becomes the scene's instance; with autoEnabledOnStart it switches input on
// at once. The scene's tracker is created on the first request of
// TOUCH_MANAGER(scene) from the Settings of the handler registered then,
// reads that scene's touches, and lives as long as the scene (a later
// handler does not replace it).
//
// Both belong to the scene (TouchInputState, a scene module), so a second
// game in the same process starts with neither and nothing outlives its
// scene.
#pragma once

#include <memory>

#include "input/touch/touch_manager.h"
#include "input/touch/touch_manager_settings.h"
#include "platform/reflect/reflect.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

namespace QuillfenTools::TouchInput {

class TouchInputHandler;

/// The touch module's state in one scene: scene.Module<TouchInputState>().
class TouchInputState {
 public:
  explicit TouchInputState(engine::Scene&) {}
  /// The registered handler (null when none lives).
  engine::Ref<TouchInputHandler> INSTANCE;
  /// The scene's tracker, created by TouchInputHandler::TOUCH_MANAGER.
  std::unique_ptr<TouchManager> touchManager;
};

class TouchInputHandler : public engine::Component {
 public:
  enum class CursorMode : int32_t { NAV3D = 0, MENU = 1 };

  /// Whether SetCursorMode does anything; nothing in the game sets it (a
  /// switch, not state: it holds no object of any scene).
  static bool USE_CURSOR_MODE;
  /// The handler registered in `scene` (null when none lives).
  static TouchInputHandler* Instance(engine::Scene& scene);
  /// The tracker of `scene`; created on the first request from the
  /// registered handler's Settings. Null while there is neither a tracker
  /// nor a handler.
  static TouchManager* TOUCH_MANAGER(engine::Scene& scene);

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
