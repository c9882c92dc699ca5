// A scene with the platform's input and a tracker, driven one frame at a
// time, and a journal of every callback the tracker fires.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "input/touch/touch_input_handler.h"
#include "input/touch/touch_manager.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"

namespace touch_test {

using QuillfenTools::TouchInput::FingerTouch;
using QuillfenTools::TouchInput::TouchInputHandler;
using QuillfenTools::TouchInput::TouchManager;
using QuillfenTools::TouchInput::TouchManagerSettings;

/// 1/16 s: sums of frame times stay exact, so "at most TapTreshold" is testable.
inline constexpr float kFrame = 0.0625f;

inline engine::TouchReport Began(int32_t id, float x, float y) {
  return {id, engine::TouchPhase::Began, engine::Vec2(x, y)};
}
inline engine::TouchReport Moved(int32_t id, float x, float y) {
  return {id, engine::TouchPhase::Moved, engine::Vec2(x, y)};
}
// An end carries no position, and neither does a cancel: the position in a report is optional.
inline engine::TouchReport Ended(int32_t id) {
  return {id, engine::TouchPhase::Ended, std::nullopt};
}
inline engine::TouchReport Cancelled(int32_t id) {
  return {id, engine::TouchPhase::Cancelled, std::nullopt};
}

// %g drops trailing zeros, so 20.0f gives "20" and 0.5f gives "0.5", which keeps expected journal
// entries short. It prints six significant digits, and 32 bytes are ample for that.
inline std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// There is no default case, so a compiler can warn about an enumerator that is not listed; a value
// outside the enumeration ends at "?".
inline const char* Name(TouchManager::TouchMoveType t) {
  switch (t) {
    case TouchManager::TouchMoveType::None:
      return "None";
    case TouchManager::TouchMoveType::Up:
      return "Up";
    case TouchManager::TouchMoveType::Down:
      return "Down";
    case TouchManager::TouchMoveType::Right:
      return "Right";
    case TouchManager::TouchMoveType::Left:
      return "Left";
  }
  return "?";
}

// No handler exists in this scene, so Frame itself calls the tracker, after the tick has brought
// in the reports.
struct TouchRig {
  explicit TouchRig(TouchManagerSettings settings = TestSettings(),
                    engine::Screen screen = {1000, 2000, 200}) {
    scene.log().SetEchoToStderr(false);
    // Set before the tracker is built, so that it finds this size and density from the start.
    input.SetScreen(screen);
    tracker = std::make_unique<TouchManager>(settings, input);
    Listen(*tracker);
  }

  static TouchManagerSettings TestSettings() {
    TouchManagerSettings s;
    // Two frames make 0.125 s, exact in a float, so a touch lasting precisely the limit can be
    // tested.
    s.TapTreshold = 2 * kFrame;
    // Pinch and turn take two fingers.
    s.MaxSimultaneousTouch = 2;
    return s;
  }

  /// Queues `reports` for the next frame, runs it, then the tracker.
  void Frame(const std::vector<engine::TouchReport>& reports = {}) {
    // A delay of 0 puts all the reports into the one tick below, in the order given.
    for (auto& r : reports) input.Queue(0, r);
    scene.Tick(kFrame);
    tracker->UpdateTouch();
  }

  /// Entries since the last call.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }

  // The callbacks hold `this`, so the rig has to stay at its address for as long as `t` may fire.
  void Listen(TouchManager& t) {
    auto finger = [this](const char* what) {
      return [this, what](FingerTouch& f) {
        journal.push_back(std::string(what) + " " + std::to_string(f.ID));
      };
    };
    t.OnTouchDown.Add(finger("down"));
    // Also notes the movement: finger 0 with a ScreenDelta of (20, 0) gives "held 0 20,0".
    t.OnTouchHeld.Add([this](FingerTouch& f) {
      journal.push_back("held " + std::to_string(f.ID) + " " + Num(f.ScreenDelta().x) + "," +
                        Num(f.ScreenDelta().y));
    });
    t.OnMove.Add([this](TouchManager::TouchMoveType m) {
      journal.push_back(std::string("move ") + Name(m));
    });
    t.OnTouchUpNoDrag.Add(finger("nodrag"));
    t.OnTouchUpAfterDrag.Add(finger("afterdrag"));
    t.OnTap.Add(finger("tap"));
    t.OnTouchUp.Add(finger("up"));
    t.OnPinchHeld.Add([this](float d) { journal.push_back("pinch " + Num(d)); });
    t.OnTurnHeld.Add([this](float d) { journal.push_back("turn " + Num(d)); });
  }

  // Declared first and so destroyed last, after the tracker that was built on its input.
  engine::Scene scene;
  engine::Input& input = scene.Module<engine::Input>();
  std::unique_ptr<TouchManager> tracker;
  std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

}  // namespace touch_test
