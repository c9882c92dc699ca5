#include "platform/host/host.h"

#include <cmath>

namespace engine {

std::string HeadlessSettings::Check() const {
  if (frames < 0) return "frames must be 0 or more, got " + std::to_string(frames);
  if (!(frameTime > 0) || !std::isfinite(frameTime)) {
    return "frame time must be a positive number of seconds, got " + std::to_string(frameTime);
  }
  if (displayRefreshRate <= 0) {
    return "display refresh rate must be positive, got " + std::to_string(displayRefreshRate);
  }
  return {};
}

std::unique_ptr<HeadlessHost> HeadlessHost::Create(const HeadlessSettings& settings,
                                                   std::string* error) {
  std::string fault = settings.Check();
  if (!fault.empty()) {
    if (error) *error = std::move(fault);
    return nullptr;
  }
  return std::unique_ptr<HeadlessHost>(new HeadlessHost(settings));
}

int HeadlessHost::Run(Scene& scene) {
  for (int i = 0; i < settings_.frames; ++i) {
    scene.Tick(settings_.frameTime);
    ++framesRun_;
  }
  return 0;
}

}  // namespace engine
