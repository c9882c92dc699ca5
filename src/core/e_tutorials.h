// The tutorials the first levels teach. A passed tutorial is kept in the
// settings under its member name ("Level_1_Tutorial"); None and End are
// never recorded (End counts the real tutorials).
#pragma once

#include <cstdint>

enum class ETutorials : int32_t {
  None = -1,
  Level_1_Tutorial = 0,
  Level_2_Tutorial = 1,
  End = 2,
};
