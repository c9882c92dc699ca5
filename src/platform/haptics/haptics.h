// haptics: short preset vibrations.
//
// The game asks for one of the preset kinds below; the scene's Haptics
// module (scene.Module<Haptics>()) tells its observers and then plays the
// kind on its device. A preset plays as it is: no fall-back to a plain
// vibration where the device has no haptics, no game-controller rumble, the
// default controller. The default device writes an ordinary log line
// ("haptic MediumImpact"); a host installs a real device with SetDevice.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/scene/scene.h"

namespace engine {

/// The preset kinds, in the library's order.
enum class HapticKind : int32_t {
  Selection,
  Success,
  Warning,
  Failure,
  LightImpact,
  MediumImpact,
  HeavyImpact,
  RigidImpact,
  SoftImpact,
  None,
};

/// "MediumImpact"; "Unknown" for a value outside the list.
std::string_view HapticKindName(HapticKind kind);

/// Something that can play a preset.
class HapticDevice {
 public:
  virtual ~HapticDevice() = default;
  virtual void Play(HapticKind kind) = 0;
};

/// Writes "haptic <Kind>" as an ordinary line on a log.
class LogHapticDevice final : public HapticDevice {
 public:
  explicit LogHapticDevice(Log& log) : log_(log) {}
  void Play(HapticKind kind) override;

 private:
  Log& log_;
};

/// The scene's haptics: scene.Module<Haptics>().
class Haptics {
 public:
  using Observer = std::function<void(HapticKind)>;

  /// Starts with a LogHapticDevice on the scene's log.
  explicit Haptics(Scene& scene);
  Haptics(const Haptics&) = delete;
  Haptics& operator=(const Haptics&) = delete;

  /// Tells the observers, then plays `kind` on the device.
  void Play(HapticKind kind);
  /// Replaces the device (null: haptics play on nothing, observers still hear them).
  void SetDevice(std::unique_ptr<HapticDevice> device) { device_ = std::move(device); }

  int AddObserver(Observer observer);
  void RemoveObserver(int id);

 private:
  struct Entry {
    int id;
    Observer observer;
  };
  std::unique_ptr<HapticDevice> device_;
  std::vector<Entry> observers_;
  int nextId_ = 1;
};

}  // namespace engine
