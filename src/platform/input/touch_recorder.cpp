// Recording the touches a session gives the game, in the format TouchScript
// reads back. What is written is what the game saw after the poll (merged,
// checked, stationary fingers filled in), not what the source queued, so a
// replay does not depend on how the source worked.
#include <nlohmann/json.hpp>

#include "platform/input/input.h"

namespace engine {

TouchRecorder::TouchRecorder(Scene& scene) : scene_(scene) {
  Input& input = scene_.Module<Input>();
  firstPoll_ = input.pollCount();
  hookId_ = scene_.AddFrameHook(
      FramePhase::Input,
      [this] {
        const Input& in = scene_.Module<Input>();
        if (!screen_) screen_ = in.screen();
        Frame frame{in.pollCount() - 1 - firstPoll_, {}};
        for (const Touch& t : in.touches()) {
          // Implied by the script format: down, not listed, where it was.
          if (t.phase == TouchPhase::Stationary && t.deltaPosition == Vec2(0)) continue;
          frame.touches.push_back(t);
        }
        if (!frame.touches.empty()) frames_.push_back(std::move(frame));
      },
      Input::kPollOrder + 1);
}

TouchRecorder::~TouchRecorder() {
  scene_.RemoveFrameHook(hookId_);
}

std::string TouchRecorder::ScriptText() const {
  using Json = nlohmann::ordered_json;
  const Screen screen = screen_.value_or(Screen{});
  Json head = {{"width", screen.width}, {"height", screen.height}, {"dpi", double(screen.dpi)}};
  std::string text = "{\"screen\": " + head.dump() + ",\n";
  // A float widened to double prints as the shortest text that reads back
  // as the same float.
  if (frameTime_) text += " \"frameTime\": " + Json(double(*frameTime_)).dump() + ",\n";
  if (settings_) text += " \"settings\": " + Json(*settings_).dump() + ",\n";
  text += " \"events\": [";
  bool first = true;
  for (const Frame& frame : frames_) {
    Json touches = Json::array();
    for (const Touch& t : frame.touches) {
      // A float widened to double prints as the shortest text that reads
      // back as the same float.
      touches.push_back({{"id", t.fingerId},
                         {"phase", std::string(TouchPhaseName(t.phase))},
                         {"x", double(t.position.x)},
                         {"y", double(t.position.y)}});
    }
    Json event = {{"frame", frame.frame}, {"touches", std::move(touches)}};
    text += (first ? "\n  " : ",\n  ") + event.dump();
    first = false;
  }
  text += "]}\n";
  return text;
}

}  // namespace engine
