// What one finger is doing among the touches an Input module reports this
// frame, for tests that feed a touch source and read the fingers back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/input.h"

namespace test_support {

/// The phase of `finger` ("began", "moved", ...), or "-" when it is absent.
inline std::string PhaseOf(const engine::Input& input, int32_t finger) {
  for (const engine::Touch& t : input.touches()) {
    if (t.fingerId == finger) return std::string(engine::TouchPhaseName(t.phase));
  }
  return "-";
}

/// The position of `finger`, or (-1, -1) when it is absent.
inline engine::Vec2 PositionOf(const engine::Input& input, int32_t finger) {
  for (const engine::Touch& t : input.touches()) {
    if (t.fingerId == finger) return t.position;
  }
  return engine::Vec2(-1);
}

}  // namespace test_support
