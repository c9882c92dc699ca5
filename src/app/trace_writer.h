// The trace: what happened in a run, one JSON object per line, in order.
//
//   {"frame":F,"time":T,"type":"dispatch","key":"EGlobal.StageLoad","payload":P}
//   {"frame":F,"time":T,"type":"log","level":"info"|"error","text":"..."}
//   {"frame":F,"time":T,"type":"setting","key":"level","value":1}   (null: deleted)
//   {"frame":F,"time":T,"type":"haptic","kind":"MediumImpact"}
//   {"frame":F,"time":T,"type":"analytics","event":"start"|"complete"|"failed","level":N}
//   {"frame":F,"time":T,"type":"sound","name":"crack"}   (a sound that plays, the music too)
//
// F is the frame count (0 during the start-up, before the first frame), T
// the game time in seconds. A dispatch is written at its start; P is null,
// a number, a string, {"path":...} for a template load, {"dict":[keys in
// insertion order]} for the model dictionary, {"id":..,"x":..,"y":..} for a
// finger record (its position in pixels), or {"type":"<C++ type>"} for
// anything else. Other tools read these lines: keep them stable.
//
// The writer only observes: it hangs itself on the scene's log, dispatch
// observers, haptics, sound and analytics back-end at construction and on a
// settings module when told, and takes itself off again when it goes (so it
// must go before the scene). The game knows nothing of it.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/scene.h"

namespace engine {
class Settings;
}

class TraceWriter {
 public:
  TraceWriter(engine::Scene& scene, std::ostream& out);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  /// Also writes every change of `settings` (which must outlive the writer).
  void WatchSettings(engine::Settings& settings);

 private:
  nlohmann::ordered_json Line(const char* type) const;
  void Write(const nlohmann::ordered_json& line);

  engine::Scene& scene_;
  std::ostream& out_;
  int logSink_ = 0;
  int dispatchObserver_ = 0;
  int hapticObserver_ = 0;
  int analyticsObserver_ = 0;
  int soundObserver_ = 0;
  engine::Settings* settings_ = nullptr;
  int settingsObserver_ = 0;
};
