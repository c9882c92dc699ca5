// time: the clock of one running scene.
//
// Game time ("scaled") runs at timeScale; unscaled time is what the host
// measured. Each frame the host hands the scene the real frame time; the
// scene clamps it to maximumDeltaTime, scales it and advances the clock
// (Scene::Tick). Physics runs in fixed steps of fixedDeltaTime of game time.
// All times are in seconds. Frame rate settings are requests for the host:
// the headless host ignores them, a windowed host honours them.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  /// Game time of the current frame (scaled, clamped). Inside a fixed step
  /// this reads fixedDeltaTime, so physics-step code can use it too.
  float deltaTime() const { return inFixedTimeStep_ ? fixedDeltaTime_ : deltaTime_; }
  /// Real time of the current frame as the host measured it (clamped).
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  /// Game time since start, seconds. Inside a fixed step this is the step's time.
  double time() const { return inFixedTimeStep_ ? fixedTime_ : time_; }
  double unscaledTime() const { return unscaledTime_; }
  /// Frames begun since start; the first frame is 1.
  int64_t frameCount() const { return frameCount_; }
  bool inFixedTimeStep() const { return inFixedTimeStep_; }

  float timeScale() const { return timeScale_; }
  /// Negative values are taken as 0 (the clock stops).
  void SetTimeScale(float scale) { timeScale_ = scale > 0 ? scale : 0; }

  /// Length of one physics step, seconds of game time (default 0.02).
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  /// Values below kMinFixedDeltaTime are raised to it.
  void SetFixedDeltaTime(float step) {
    fixedDeltaTime_ = step > kMinFixedDeltaTime ? step : kMinFixedDeltaTime;
  }
  static constexpr float kMinFixedDeltaTime = 1e-5f;

  /// Longest real frame time a frame may advance the clock by (default 1/3 s).
  float maximumDeltaTime() const { return maximumDeltaTime_; }
  void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds > 0 ? seconds : 1 / 3.0f; }

  /// Requested frames per second; -1 means the platform default.
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  /// Vertical blanks to wait per frame; 0 is off.
  int vSyncCount() const { return vSyncCount_; }
  void SetVSyncCount(int count) { vSyncCount_ = count < 0 ? 0 : count; }
  /// Refresh rate of the display's current mode in Hz, as the host reports it.
  int displayRefreshRate() const { return displayRefreshRate_; }
  void SetDisplayRefreshRate(int hz) { displayRefreshRate_ = hz > 0 ? hz : 60; }

  // --- driven by the scene's frame loop ---
  /// Starts a frame of `realSeconds` (negative or non-finite counts as 0).
  void BeginFrame(float realSeconds);
  void BeginFixedStep() { inFixedTimeStep_ = true; }
  void EndFixedStep() {
    inFixedTimeStep_ = false;
    fixedTime_ += fixedDeltaTime_;
  }

 private:
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  double time_ = 0;
  double unscaledTime_ = 0;
  double fixedTime_ = 0;
  int64_t frameCount_ = 0;
  bool inFixedTimeStep_ = false;
  float timeScale_ = 1;
  float fixedDeltaTime_ = 0.02f;
  float maximumDeltaTime_ = 1 / 3.0f;
  int targetFrameRate_ = -1;
  int vSyncCount_ = 1;
  int displayRefreshRate_ = 60;
};

inline void Time::BeginFrame(float realSeconds) {
  if (!(realSeconds > 0)) realSeconds = 0;  // also catches NaN
  if (realSeconds > maximumDeltaTime_) realSeconds = maximumDeltaTime_;
  unscaledDeltaTime_ = realSeconds;
  deltaTime_ = realSeconds * timeScale_;
  unscaledTime_ += realSeconds;
  time_ += deltaTime_;
  ++frameCount_;
}

}  // namespace engine
