// host: what runs the frames of a scene.
//
// A Host owns the frame loop and what the platform gives the game: the real
// frame time, the display's refresh rate and, in the windowed hosts to come,
// touches and a GL surface. The program builds the scene, calls Attach,
// loads its start scene and then Run, which returns the exit status.
// Nothing else knows which host runs.
//
// The headless host has no window: it runs a fixed number of frames of a
// fixed real frame time each, as fast as it can, and reports a fixed refresh
// rate. Build it from HeadlessSettings; bad settings are refused at creation
// with a message that names the value.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/scene.h"

namespace engine {

class Host {
 public:
  virtual ~Host() = default;

  /// "headless", "desktop", "web".
  virtual std::string_view name() const = 0;
  /// Refresh rate of the display's current mode, Hz.
  virtual int displayRefreshRate() const = 0;
  /// Tells the scene what the host knows (its clock's display refresh rate).
  /// Call before the start scene loads.
  virtual void Attach(Scene& scene) { scene.time().SetDisplayRefreshRate(displayRefreshRate()); }
  /// Runs frames until the host is done; returns the exit status (0: fine).
  virtual int Run(Scene& scene) = 0;
};

struct HeadlessSettings {
  int frames = 60;              // frames to run, >= 0
  float frameTime = 1.0f / 60;  // real seconds per frame, > 0 and finite
  int displayRefreshRate = 60;  // Hz reported to the game, > 0

  /// Why these settings cannot be used, or empty when they can.
  std::string Check() const;
};

class HeadlessHost final : public Host {
 public:
  /// Null (and `error` set, if given) when settings.Check() finds a fault.
  static std::unique_ptr<HeadlessHost> Create(const HeadlessSettings& settings,
                                              std::string* error = nullptr);

  std::string_view name() const override { return "headless"; }
  int displayRefreshRate() const override { return settings_.displayRefreshRate; }
  /// Runs settings.frames frames of settings.frameTime each; returns 0.
  int Run(Scene& scene) override;

  const HeadlessSettings& settings() const { return settings_; }
  int framesRun() const { return framesRun_; }

 private:
  explicit HeadlessHost(const HeadlessSettings& settings) : settings_(settings) {}
  HeadlessSettings settings_;
  int framesRun_ = 0;
};

}  // namespace engine
