// The recipes of the game's sounds.
//
// Problem: the game needs a dozen short effects and a music loop without
// shipping audio files. Approach: each sound is a short recipe of tones,
// noise, envelopes and filters; the whole set is made once at start-up in
// a few milliseconds and is about a megabyte of samples in memory. The
// loudest moments (crack, wall, stings) are normalised higher than the
// ones that repeat (swoosh, slide, music).
#include "services/sound_bank.h"

#include <cmath>
#include <initializer_list>

#include "platform/synth/synth.h"

namespace sound_bank {

namespace {

using namespace engine::synth;

float Note(int semitonesFromA4) {
  return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f);
}

Samples Pluck(float hz, double seconds, Wave wave, float brightnessHz) {
  Samples s = Tone(seconds, hz, hz, wave);
  LowPass(s, brightnessHz, brightnessHz * 0.4f);
  Shape(s, {.attack = 0.004, .hold = 0, .decay = seconds});
  return s;
}

Samples Crack() {
  Samples out = Noise(0.16, 11);
  HighPass(out, 2200);
  Shape(out, {.attack = 0.0005, .hold = 0.004, .decay = 0.12});
  Samples snap = Tone(0.03, 4200, 700, Wave::Saw);
  Shape(snap, {.attack = 0.0002, .hold = 0, .decay = 0.03});
  Mix(out, snap, 0.7f);
  Normalize(out, 0.95f);
  return out;
}

Samples Catch() {
  Samples out = Tone(0.16, 210, 90, Wave::Sine);
  Shape(out, {.attack = 0.002, .hold = 0.01, .decay = 0.14});
  Samples rattle = Noise(0.12, 23);
  BandPass(rattle, 900, 500, 4);
  Shape(rattle, {.attack = 0.001, .hold = 0, .decay = 0.1});
  Mix(out, rattle, 3.0f);
  Normalize(out, 0.8f);
  return out;
}

Samples Swoosh() {
  Samples out = Noise(0.9, 37);
  BandPass(out, 350, 1400, 2.5f);
  // Rise for the first half, fall for the second.
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = static_cast<float>(i) / out.size();
    out[i] *= std::sin(3.14159265f * t) * std::sin(3.14159265f * t);
  }
  Normalize(out, 0.55f);
  return out;
}

Samples Land() {
  Samples out = Tone(0.2, 130, 48, Wave::Sine);
  Shape(out, {.attack = 0.001, .hold = 0.0, .decay = 0.18});
  Samples dust = Noise(0.1, 41);
  LowPass(dust, 900);
  Shape(dust, {.attack = 0.001, .hold = 0, .decay = 0.08});
  Mix(out, dust, 1.5f);
  Normalize(out, 0.75f);
  return out;
}

Samples Slide() {
  Samples out = Noise(1.5, 53);
  BandPass(out, 2600, 1800, 1.5f);
  // Grain: the level wobbles as the shoes catch on the floor.
  Samples grain = Noise(1.5, 59);
  LowPass(grain, 30);
  for (size_t i = 0; i < out.size(); ++i) out[i] *= 0.6f + 8.0f * std::abs(grain[i]);
  Shape(out, {.attack = 0.03, .hold = 1.2, .decay = 0.27});
  Normalize(out, 0.45f);
  return out;
}

Samples Wall() {
  Samples out = Tone(0.3, 95, 38, Wave::Square);
  LowPass(out, 700, 150);
  Shape(out, {.attack = 0.001, .hold = 0.02, .decay = 0.26});
  Samples smack = Noise(0.12, 61);
  LowPass(smack, 2500);
  Shape(smack, {.attack = 0.0005, .hold = 0, .decay = 0.1});
  Mix(out, smack, 1.2f);
  Normalize(out, 0.95f);
  return out;
}

Samples Fall() {
  Samples out = Tone(0.9, 1100, 180, Wave::Sine);
  Shape(out, {.attack = 0.02, .hold = 0.5, .decay = 0.38});
  Samples air = Noise(0.9, 67);
  BandPass(air, 1200, 300, 3);
  Shape(air, {.attack = 0.05, .hold = 0.45, .decay = 0.4});
  Mix(out, air, 2.0f);
  Normalize(out, 0.6f);
  return out;
}

Samples Chest() {
  Samples out = Noise(0.25, 71);
  BandPass(out, 400, 250, 6);
  Shape(out, {.attack = 0.02, .hold = 0.1, .decay = 0.13});
  for (float hz : {Note(15), Note(22)}) Mix(out, Pluck(hz, 0.7, Wave::Sine, 6000), 0.5f, 0.18);
  Normalize(out, 0.8f);
  return out;
}

Samples Confetti() {
  Samples out;
  const double at[] = {0.0, 0.07, 0.11, 0.2, 0.26, 0.35, 0.41};
  uint32_t seed = 73;
  for (double t : at) {
    Samples pop = Noise(0.04, seed++);
    HighPass(pop, 1500);
    Shape(pop, {.attack = 0.0005, .hold = 0, .decay = 0.035});
    Mix(out, pop, 0.8f, t);
  }
  Normalize(out, 0.6f);
  return out;
}

Samples Win() {
  Samples out;
  const int steps[] = {3, 7, 10, 15};  // C, E, G, C'
  for (int i = 0; i < 4; ++i)
    Mix(out, Pluck(Note(steps[i]), 0.3, Wave::Square, 3500), 0.4f, 0.11 * i);
  for (int s : {3, 7, 10, 15}) Mix(out, Pluck(Note(s), 1.0, Wave::Triangle, 5000), 0.35f, 0.44);
  Normalize(out, 0.85f);
  return out;
}

Samples Lose() {
  Samples out;
  const int steps[] = {10, 9, 8, 7};  // G, F#, F, E: a slow sag
  for (int i = 0; i < 4; ++i)
    Mix(out, Pluck(Note(steps[i] - 12), i == 3 ? 0.9 : 0.3, Wave::Triangle, 2500), 0.7f, 0.22 * i);
  Normalize(out, 0.8f);
  return out;
}

Samples Button() {
  Samples out = Tone(0.07, 880, 1320, Wave::Sine);
  Shape(out, {.attack = 0.002, .hold = 0.01, .decay = 0.06});
  Normalize(out, 0.6f);
  return out;
}

Samples Hint() {
  Samples out;
  Mix(out, Pluck(Note(19), 0.4, Wave::Sine, 8000), 0.5f, 0.0);
  Mix(out, Pluck(Note(26), 0.5, Wave::Sine, 8000), 0.5f, 0.12);
  Normalize(out, 0.45f);
  return out;
}

/// A small "not now": two quick low notes falling, soft and short.
Samples NotNow() {
  Samples out;
  Mix(out, Pluck(Note(-9), 0.09, Wave::Triangle, 1800), 0.5f, 0.0);
  Mix(out, Pluck(Note(-14), 0.12, Wave::Triangle, 1500), 0.5f, 0.07);
  Normalize(out, 0.4f);
  return out;
}

/// Four bars at 120 beats a minute (8 s): C, A minor, F, G, a bass note on
/// each beat and a plucked arpeggio in eighths. Every note dies within its
/// own bar, so the loop's end meets its start without a click.
Samples Music() {
  constexpr double kBeat = 0.5;
  const int roots[4] = {-21, -24, -28, -26};  // C3, A2, F2, G2 from A4
  const int chords[4][3] = {{3, 7, 10}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}};
  Samples out(Frames(16 * kBeat), 0.0f);
  for (int bar = 0; bar < 4; ++bar) {
    for (int beat = 0; beat < 4; ++beat) {
      const double at = (bar * 4 + beat) * kBeat;
      Mix(out, Pluck(Note(roots[bar]), 0.4, Wave::Triangle, 900), 0.5f, at);
      for (int half = 0; half < 2; ++half) {
        const int note = chords[bar][(beat * 2 + half) % 3] + (half ? 12 : 0);
        Mix(out, Pluck(Note(note), 0.22, Wave::Square, 2400), 0.12f, at + half * kBeat / 2);
      }
    }
  }
  out.resize(Frames(16 * kBeat));
  Normalize(out, 0.5f);
  return out;
}

}  // namespace

std::vector<engine::SoundMaker> GameSounds() {
  return {
      {"crack", [] { return Make("crack", Crack()); }},
      {"catch", [] { return Make("catch", Catch()); }},
      {"swoosh", [] { return Make("swoosh", Swoosh()); }},
      {"land", [] { return Make("land", Land()); }},
      {"slide", [] { return Make("slide", Slide()); }},
      {"wall", [] { return Make("wall", Wall()); }},
      {"fall", [] { return Make("fall", Fall()); }},
      {"chest", [] { return Make("chest", Chest()); }},
      {"confetti", [] { return Make("confetti", Confetti()); }},
      {"win", [] { return Make("win", Win()); }},
      {"lose", [] { return Make("lose", Lose()); }},
      {"button", [] { return Make("button", Button()); }},
      {"hint", [] { return Make("hint", Hint()); }},
      {"notnow", [] { return Make("notnow", NotNow()); }},
      {"music", [] { return Make("music", Music()); }},
  };
}

std::vector<engine::Sound> MakeGameSounds() {
  std::vector<engine::Sound> sounds;
  for (const engine::SoundMaker& maker : GameSounds()) sounds.push_back(maker.make());
  return sounds;
}

}  // namespace sound_bank
