// Sampling keyframed bone curves.
//
// Each channel is a short list of keys sorted by time; a sample finds the
// segment by binary search and interpolates its two ends. "Smooth" reshapes
// the segment fraction with smoothstep, so motion eases out of and into each
// key; it needs no tangents, which keeps hand-written files to plain keys.
// Rotations are stored as quaternions (converted from Euler degrees when the
// file is read) and slerped the short way.
#include <algorithm>

#include "platform/animation/animation.h"

namespace engine {
namespace {

// Index of the segment holding `time` and the fraction along it. With
// `time` before the first key or after the last, the fraction is clamped.
template <class Key>
size_t FindSegment(const std::vector<Key>& keys, float time, Interpolation interpolation,
                   float& fraction) {
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](float t, const Key& k) { return t < k.time; });
  if (after == keys.begin()) {
    fraction = 0;
    return 0;
  }
  if (after == keys.end()) {
    fraction = 1;
    return keys.size() >= 2 ? keys.size() - 2 : 0;
  }
  size_t i = static_cast<size_t>(after - keys.begin()) - 1;
  float span = keys[i + 1].time - keys[i].time;
  float f = span > 0 ? (time - keys[i].time) / span : 1.0f;
  if (interpolation == Interpolation::Smooth) f = f * f * (3.0f - 2.0f * f);
  fraction = f;
  return i;
}

Vec3 SampleVec3(const std::vector<Vec3Key>& keys, float time, Interpolation interpolation) {
  if (keys.size() == 1) return keys[0].value;
  float f;
  size_t i = FindSegment(keys, time, interpolation, f);
  return glm::mix(keys[i].value, keys[i + 1].value, f);
}

Quat SampleRotation(const std::vector<RotationKey>& keys, float time, Interpolation interpolation) {
  if (keys.size() == 1) return keys[0].value;
  float f;
  size_t i = FindSegment(keys, time, interpolation, f);
  return SlerpShortest(keys[i].value, keys[i + 1].value, f);
}

}  // namespace

uint8_t BoneCurves::channels() const {
  uint8_t c = 0;
  if (!position.empty()) c |= kPositionChannel;
  if (!rotation.empty()) c |= kRotationChannel;
  if (!scale.empty()) c |= kScaleChannel;
  return c;
}

void BoneCurves::Sample(float time, BonePose& pose) const {
  if (!position.empty()) pose.position = SampleVec3(position, time, interpolation);
  if (!rotation.empty()) pose.rotation = SampleRotation(rotation, time, interpolation);
  if (!scale.empty()) pose.scale = SampleVec3(scale, time, interpolation);
}

}  // namespace engine
