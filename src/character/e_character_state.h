// The character's state. None and End are bounds and are never assigned.
#pragma once

#include <cstdint>

enum class ECharacterState : int32_t {
  None = -1,
  Idle = 0,   // standing, before the run starts
  Run = 1,    // running; the only state that accepts a whip or a slide
  Jump = 2,   // a whip that hit its target: thrown, swinging, until landing
  Whip = 3,   // a missed whip, until the whip clip ends
  Slide = 4,  // low collider, dust on
  Dead = 5,
  Dance = 6,
  End = 7,
};
