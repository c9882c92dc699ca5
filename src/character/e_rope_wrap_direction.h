// The direction of a whip, and the direction a whip-start volume asks for.
// Up, Left and Right come from swipes; Down is never whipped (a downward
// swipe slides). None is "no direction"; End is a bound, never a value.
#pragma once

#include <cstdint>

enum class ERopeWrapDirection : int32_t {
  None = -1,
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  End = 4,
};
