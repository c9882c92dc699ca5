// The stored count of levels won, the setting "level", read and raised the
// same way by the stage load, the win and the analytics.
//
// The file may hold anything: a negative count (hand-edited or damaged) is
// played as 0 and left in the file until the next win writes a good value.
// The count stops rising at the largest 32-bit value, and the number of the
// level in play (count + 1) stops there too, so the HUD, the pop-ups and the
// analytics agree at the top: the level won there is the level shown.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/settings/settings.h"

namespace level_count {

inline constexpr std::string_view kKey = "level";
inline constexpr int32_t kMaxLevelCount = std::numeric_limits<int32_t>::max();

/// Whether the stored count is bad data (negative).
inline bool IsBad(const engine::Settings& settings) {
  return settings.GetInt(kKey, 0) < 0;
}

/// The count to play with: the stored one, 0 when absent or negative.
inline int32_t Read(const engine::Settings& settings) {
  const int32_t stored = settings.GetInt(kKey, 0);
  return stored < 0 ? 0 : stored;
}

/// The number of the level in play for a count: count + 1, at most kMaxLevelCount.
inline int32_t Shown(int32_t count) {
  return count >= kMaxLevelCount ? kMaxLevelCount : count < 0 ? 1 : count + 1;
}

/// The count after one more win, saturating at kMaxLevelCount.
inline int32_t AfterWin(int32_t count) {
  return count >= kMaxLevelCount ? kMaxLevelCount : count + 1;
}

}  // namespace level_count
