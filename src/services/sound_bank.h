// The game's sounds, made in code (nothing is taken from elsewhere): each
// is a few lines of synthesis on platform/synth.
//
// Names, in the order they are listed:
//   crack     the whip's throw: a click and a burst of bright noise
//   catch     the rope wrapping the anchor: a low thunk with a rattle
//   swoosh    air through a swing, 0.9 s, rising and falling
//   land      feet on a platform: a soft thud
//   slide     a scrape along the floor, 1.5 s, held while sliding
//   wall      running into a wall: a heavy smack
//   fall      a falling whistle
//   chest     the chest's lid and a bell
//   confetti  a handful of pops
//   win       a rising fanfare, the win sting
//   lose      a falling phrase, the lose sting
//   button    a short blip for a pop-up button or the sound switch
//   hint      a soft two-note chime as a swipe hint appears
//   notnow    two soft low notes: a swipe the character is too busy for
//   music     8 s of light music that loops seamlessly
#pragma once

#include <vector>

#include "platform/audio/audio.h"

namespace sound_bank {

/// Each sound's name and the code that makes it, in the order above; made
/// only when asked (Audio::AddLazy makes one when it is first needed).
std::vector<engine::SoundMaker> GameSounds();
/// Every sound, made now.
std::vector<engine::Sound> MakeGameSounds();

}  // namespace sound_bank
