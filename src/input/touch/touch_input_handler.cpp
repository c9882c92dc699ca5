// The handler is the bridge between the scene's frame loop and the scene's
// one tracker. Registration follows "newest wins" so that loading
// the touch template twice leaves exactly one live handler. A template
// without Settings, or with values the tracker cannot use, is reported once
// in the error log when the tracker is made, and the tracker then uses the
// defaults for what was missing or unusable.
#include "input/touch/touch_input_handler.h"

#include <string>
#include <vector>

namespace QuillfenTools::TouchInput {

bool TouchInputHandler::USE_CURSOR_MODE = false;

TouchInputHandler* TouchInputHandler::Instance(engine::Scene& scene) {
  const TouchInputState* state = scene.FindModule<TouchInputState>();
  return state ? state->INSTANCE.Get() : nullptr;
}

TouchManager* TouchInputHandler::TOUCH_MANAGER(engine::Scene& scene) {
  TouchInputState& state = scene.Module<TouchInputState>();
  if (state.touchManager) return state.touchManager.get();
  TouchInputHandler* handler = state.INSTANCE.Get();
  if (!handler) return nullptr;
  engine::Log& log = handler->scene().log();
  const std::string where = "TouchInputHandler on '" + handler->gameObject().name() + "'";
  TouchManagerSettings settings;
  if (handler->Settings) {
    settings = *handler->Settings;
  } else {
    log.Error(where + ": Settings is not set; using the default touch settings");
  }
  // Checked here only for its list of problems, logged with the handler's
  // name; the tracker makes its own checked copy of the settings.
  std::vector<std::string> problems;
  TouchManagerSettings::Checked(settings, &problems);
  for (const std::string& problem : problems) log.Error(where + ": touch settings: " + problem);
  state.touchManager =
      std::make_unique<TouchManager>(settings, handler->scene().Module<engine::Input>());
  return state.touchManager.get();
}

void TouchInputHandler::Awake() {
  TouchInputState& state = scene().Module<TouchInputState>();
  if (TouchInputHandler* previous = state.INSTANCE.Get(); previous && previous != this) {
    previous->scene().Destroy(previous->gameObject());
  }
  state.INSTANCE = this;
  if (autoEnabledOnStart) SetActive(true);
}

void TouchInputHandler::Update() {
  if (Instance(scene()) != this || !isInputActive_) return;
  if (TouchManager* tracker = TOUCH_MANAGER(scene())) tracker->UpdateTouch();
}

void TouchInputHandler::Initialise() {
  SetActive(true);
}

void TouchInputHandler::ResetControls() {}

void TouchInputHandler::SetActive(bool value) {
  scene().Module<engine::Routines>().Stop(pendingActivation_);
  pendingActivation_ = {};
  isInputActive_ = value;
}

void TouchInputHandler::SetActiveWithDelay(bool value, float delay) {
  auto& routines = scene().Module<engine::Routines>();
  routines.Stop(pendingActivation_);
  pendingActivation_ = routines.Start(
      *this, engine::Routine().Wait(delay).Then([this, value] { SetActive(value); }));
}

void TouchInputHandler::SetCursorMode(CursorMode mode) {
  if (!USE_CURSOR_MODE) return;
  scene().Module<engine::Input>().SetCursorLocked(mode == CursorMode::NAV3D);
}

}  // namespace QuillfenTools::TouchInput
