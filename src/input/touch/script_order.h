// ScriptOrder: a marker that fixes a component's update order. Kept for
// components that need one; nothing in the game uses it today.
#pragma once

#include <cstdint>

namespace QuillfenTools::TouchInput {

struct ScriptOrder {
  explicit constexpr ScriptOrder(int32_t order) : order(order) {}
  /// Lower runs earlier.
  int32_t order;
};

}  // namespace QuillfenTools::TouchInput
