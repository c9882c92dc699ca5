/*
 * Binds the names used in data files to members of the touch classes, filling the registry it is
 * given. Each binding pairs a string with a member, so renaming the C++ member leaves the data key
 * as it was, while editing the string changes the key that data must use.
 */
#include "input/touch/touch_types.h"

#include "input/touch/input_example.h"
#include "input/touch/touch_input_handler.h"
#include "input/touch/touch_label.h"
#include "input/touch/touch_manager_settings.h"

void RegisterTouchTypes(engine::TypeRegistry& types) {
  using namespace QuillfenTools::TouchInput;
  // Keys are spelled exactly like the members, mixed capitals included. A key changed here no
  // longer matches data written with the old one.
  types.Plain<TouchManagerSettings>("TouchManagerSettings")
      .Field("referenceDpi", &TouchManagerSettings::referenceDpi)
      .Field("useRectZone", &TouchManagerSettings::useRectZone)
      .Field("touchZoneInverse", &TouchManagerSettings::touchZoneInverse)
      .Field("touchRectArea", &TouchManagerSettings::touchRectArea)
      .Field("MaxSimultaneousTouch", &TouchManagerSettings::MaxSimultaneousTouch)
      .Field("overrideDoubleTouchMode", &TouchManagerSettings::overrideDoubleTouchMode)
      .Field("useTwoFingerTouch", &TouchManagerSettings::useTwoFingerTouch)
      .Field("useMoveType", &TouchManagerSettings::useMoveType)
      .Field("moveTypeSensitivity", &TouchManagerSettings::moveTypeSensitivity)
      .Field("useDragRestriction", &TouchManagerSettings::useDragRestriction)
      .Field("dragTreshold", &TouchManagerSettings::dragTreshold)
      .Field("TapTreshold", &TouchManagerSettings::TapTreshold);
  types.Component<TouchInputHandler>("TouchInputHandler")
      .Field("Settings", &TouchInputHandler::Settings)
      .Field("autoEnabledOnStart", &TouchInputHandler::autoEnabledOnStart);
  types.Component<InputExample>("InputExample")
      .Field("panelPrefab", &InputExample::panelPrefab)
      .Field("panelContainer", &InputExample::panelContainer)
      .Field("tapMarkerPrefab", &InputExample::tapMarkerPrefab);
  // Bound to a setter, not to a field: a text from data goes through SetText instead of being
  // written into a member.
  types.Component<TouchLabel>("TouchLabel").Property("text", &TouchLabel::SetText);
}
