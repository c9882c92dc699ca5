/*
 * Passes each haptic request to the observers, then to the device, which at first only logs the
 * kind's name.
 */
#include "platform/haptics/haptics.h"

#include <iterator>
#include <string>

namespace engine {

namespace {
// Indexed by enum value, so the order must match HapticKind.
constexpr std::string_view kNames[] = {"Selection",   "Success",      "Warning",     "Failure",
                                       "LightImpact", "MediumImpact", "HeavyImpact", "RigidImpact",
                                       "SoftImpact",  "None"};
}

std::string_view HapticKindName(HapticKind kind) {
  // A negative kind wraps to a huge index: -1 fails the bound check and gives "Unknown".
  auto index = static_cast<size_t>(static_cast<int32_t>(kind));
  return index < std::size(kNames) ? kNames[index] : std::string_view("Unknown");
}

void LogHapticDevice::Play(HapticKind kind) {
  log_.Info("haptic " + std::string(HapticKindName(kind)));
}

Haptics::Haptics(Scene& scene) : device_(std::make_unique<LogHapticDevice>(scene.log())) {}

void Haptics::Play(HapticKind kind) {
  const size_t count = observers_.size();
  // The fixed count keeps additions from extending the loop; the live size ends it early after
  // removals.
  for (size_t i = 0; i < count && i < observers_.size(); ++i) {
    // Copied, since the callback may change the vector and destroy the stored function while it
    // runs.
    Observer observer = observers_[i].observer;
    if (observer) observer(kind);
  }
  if (device_) device_->Play(kind);
}

int Haptics::AddObserver(Observer observer) {
  int id = nextId_++;
  observers_.push_back({id, std::move(observer)});
  return id;
}

void Haptics::RemoveObserver(int id) {
  std::erase_if(observers_, [id](const Entry& e) { return e.id == id; });
}

}  // namespace engine
