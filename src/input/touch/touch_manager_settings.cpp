/*
 * Repairs a copy of the touch settings field by field, swapping each unusable value for its
 * default and describing the swap when the caller passed a list.
 */
#include "input/touch/touch_manager_settings.h"

#include <cmath>

namespace QuillfenTools::TouchInput {

namespace {

void Note(std::vector<std::string>* problems, std::string text) {
  if (problems) problems->push_back(std::move(text));
}

std::string Number(float v) {
  if (std::isnan(v)) return "not a number";
  return std::isinf(v) ? "infinite" : std::to_string(v);
}

}  // namespace

TouchManagerSettings TouchManagerSettings::Checked(const TouchManagerSettings& settings,
                                                   std::vector<std::string>* problems) {
  // Default-constructed, so the fallbacks and the numbers quoted in the messages both come from
  // the header's initialisers.
  const TouchManagerSettings defaults;
  TouchManagerSettings out = settings;
  if (out.referenceDpi <= 0) {
    Note(problems, "referenceDpi is " + std::to_string(out.referenceDpi) +
                       "; it must be above 0, using " + std::to_string(defaults.referenceDpi));
    out.referenceDpi = defaults.referenceDpi;
  }
  // Zero is kept; the tracker then has no finger slots.
  if (out.MaxSimultaneousTouch < 0) {
    Note(problems, "MaxSimultaneousTouch is " + std::to_string(out.MaxSimultaneousTouch) +
                       "; it must be 0 or more, using " +
                       std::to_string(defaults.MaxSimultaneousTouch));
    out.MaxSimultaneousTouch = defaults.MaxSimultaneousTouch;
  }
  const engine::Rect& r = out.touchRectArea;
  // One bad component discards all four, so the zone never mixes given and default edges.
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
      !std::isfinite(r.height)) {
    Note(problems, "touchRectArea has a value that is not finite; using the whole screen");
    out.touchRectArea = defaults.touchRectArea;
  }
  // Repairs the field in place through the reference. The message is built before the assignment
  // so that it shows the bad value: an infinite TapTreshold gives "TapTreshold is infinite; using
  // 0.100000".
  auto finite = [&](float& value, float fallback, const char* name) {
    if (std::isfinite(value)) return;
    Note(problems,
         std::string(name) + " is " + Number(value) + "; using " + std::to_string(fallback));
    value = fallback;
  };
  finite(out.moveTypeSensitivity, defaults.moveTypeSensitivity, "moveTypeSensitivity");
  finite(out.dragTreshold, defaults.dragTreshold, "dragTreshold");
  finite(out.TapTreshold, defaults.TapTreshold, "TapTreshold");
  return out;
}

}  // namespace QuillfenTools::TouchInput
