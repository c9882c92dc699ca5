// The player-input keys: course and tutorial volumes switch the four swipe
// actions of the player controller with them. They carry no payload and go
// on the context dispatcher like EGlobal keys, but are keys of their own
// (EInput 1 is not EGlobal 1). There is no key that switches a single swipe
// off; the single-swipe names read "Swip".
#pragma once

#include <cstdint>

enum class EInput : int32_t {
  PlayerInputEnable = 0,           // all four swipe actions on
  PlayerInputDisable = 1,          // all four swipe actions off
  PlayerInputSwipUpEnable = 2,     // swipe up (whip up) on
  PlayerInputSwipDownEnable = 3,   // swipe down (slide) on
  PlayerInputSwipLeftEnable = 4,   // swipe left (whip left) on
  PlayerInputSwipRightEnable = 5,  // swipe right (whip right) on
};
