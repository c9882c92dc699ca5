// The handler is the bridge between the scene's frame loop and the one
// process-wide tracker. Registration follows "newest wins" so that loading
// the touch template twice leaves exactly one live handler. A template
// without Settings, or with values the tracker cannot use, is reported once
// in the error log when the tracker is made, and the tracker then uses the
// defaults for what was missing or unusable.
#include "input/touch/touch_input_handler.h"

#include <string>
#include <vector>

namespace QuillfenTools::TouchInput {

engine::Ref<TouchInputHandler> TouchInputHandler::INSTANCE;
std::unique_ptr<TouchManager> TouchInputHandler::touchManager;
bool TouchInputHandler::USE_CURSOR_MODE = false;

TouchManager* TouchInputHandler::TOUCH_MANAGER() {
  if (touchManager) return touchManager.get();
  TouchInputHandler* handler = INSTANCE.Get();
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
  touchManager = std::make_unique<TouchManager>(settings, handler->scene().Module<engine::Input>());
  return touchManager.get();
}

void TouchInputHandler::Awake() {
  if (TouchInputHandler* previous = INSTANCE.Get(); previous && previous != this) {
    previous->scene().Destroy(previous->gameObject());
  }
  INSTANCE = this;
  if (autoEnabledOnStart) SetActive(true);
}

void TouchInputHandler::Update() {
  if (INSTANCE.Get() != this || !isInputActive_) return;
  if (TouchManager* tracker = TOUCH_MANAGER()) tracker->UpdateTouch();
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
