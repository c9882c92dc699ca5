// Recording the touches a session gives the game, in the format TouchScript
// reads back. What is written is what the game saw after the poll (merged,
// checked, stationary fingers filled in), not what the source queued, so a
// replay does not depend on how the source worked. Each sample of a
// finger's path is written with its place within the frame, so a replay at
// the same frame time sees the same path at the same moments.
#include <algorithm>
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
        const Time& time = scene_.time();
        Frame frame{in.pollCount() - 1 - firstPoll_,
                    time.unscaledTime() - time.unscaledDeltaTime(),
                    time.unscaledTime(),
                    {}};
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
      // Each sample of the path is a listing; those after the first are
      // moves. A sample at the poll needs no place within the frame.
      const double length = frame.poll - frame.start;
      for (int i = 0; i < std::max(t.samples.size(), 1); ++i) {
        const TouchSample sample =
            t.samples.empty() ? TouchSample{t.position, frame.poll} : t.samples[i];
        const TouchPhase phase = i == 0 ? t.phase : TouchPhase::Moved;
        // A float widened to double prints as the shortest text that reads
        // back as the same float.
        Json touch = {{"id", t.fingerId},
                      {"phase", std::string(TouchPhaseName(phase))},
                      {"x", double(sample.position.x)},
                      {"y", double(sample.position.y)}};
        if (sample.time < frame.poll && length > 0) {
          touch["at"] = double(
              static_cast<float>(std::clamp((sample.time - frame.start) / length, 0.0, 1.0)));
        }
        touches.push_back(std::move(touch));
      }
    }
    Json event = {{"frame", frame.frame}, {"touches", std::move(touches)}};
    text += (first ? "\n  " : ",\n  ") + event.dump();
    first = false;
  }
  text += "]}\n";
  return text;
}

}  // namespace engine
