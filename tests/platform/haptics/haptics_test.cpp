/*
 * Plays haptics through the scene's module without hardware and checks where each one arrives: in
 * the log through the default device, at observers, or in a vector once a recording device is set.
 * The names of the kinds are checked separately, by value.
 */
#include "platform/haptics/haptics.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Haptics takes ownership of the device, so it records through a borrowed pointer to the test's
// vector, which must outlive any Play call.
struct RecordingDevice : HapticDevice {
  explicit RecordingDevice(std::vector<HapticKind>* played) : played(played) {}
  void Play(HapticKind kind) override { played->push_back(kind); }
  std::vector<HapticKind>* played;
};

TEST(Haptics, TheDefaultDeviceLogsAndObserversHearEveryHaptic) {
  Scene scene;
  LogCapture log(scene.log());
  Haptics& haptics = scene.Module<Haptics>();
  std::vector<HapticKind> heard;
  int id = haptics.AddObserver([&](HapticKind k) { heard.push_back(k); });
  haptics.Play(HapticKind::MediumImpact);
  haptics.Play(HapticKind::Failure);
  EXPECT_EQ(heard, (std::vector<HapticKind>{HapticKind::MediumImpact, HapticKind::Failure}));
  EXPECT_EQ(log.Infos("haptic MediumImpact"), 1);
  EXPECT_EQ(log.Infos("haptic Failure"), 1);

  // A real device replaces the log; observers stay.
  std::vector<HapticKind> played;
  haptics.SetDevice(std::make_unique<RecordingDevice>(&played));
  haptics.RemoveObserver(id);
  haptics.Play(HapticKind::Success);
  EXPECT_EQ(played, (std::vector<HapticKind>{HapticKind::Success}));
  // Still the two from before, as the observer was removed ahead of Success.
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(log.Infos("haptic Success"), 0);
}

TEST(Haptics, KindsAreNamedInTheLibrarysOrder) {
  const std::vector<std::string_view> names = {
      "Selection",    "Success",     "Warning",     "Failure",    "LightImpact",
      "MediumImpact", "HeavyImpact", "RigidImpact", "SoftImpact", "None"};
  // Casting the index ties each name to a numeric value, from Selection at 0 to None at 9, so
  // reordering the enum fails here.
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(HapticKindName(static_cast<HapticKind>(i)), names[i]);
  }
  EXPECT_EQ(HapticKindName(static_cast<HapticKind>(99)), "Unknown");
}

}  // namespace
}  // namespace engine
