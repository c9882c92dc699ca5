// synth: a few building blocks for making sounds in code.
//
// Everything works on mono samples at kSampleRate, -1..1 nominal (mixing
// may go beyond; Normalize brings a finished sound back). A sound is built
// from sources (Tone, Noise) shaped by an envelope and filters and mixed
// together:
//
//   Samples hiss = Noise(0.1, 7);
//   HighPass(hiss, 2500);
//   Shape(hiss, {.attack = 0.001, .decay = 0.04});
//   Samples crack = Tone(0.03, 3000, 800, Wave::Sine);
//   Mix(crack, hiss, 0.8f);
//   Normalize(crack, 0.9f);
//
// Times are seconds, frequencies Hz. A pitch sweep is exponential (equal
// musical steps per second). Noise is a fixed sequence per seed, so sounds
// come out the same on every run and host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace engine::synth {

using Samples = std::vector<float>;

inline constexpr int kSampleRate = 22050;

/// Samples in `seconds` (at least 0).
int Frames(double seconds);

enum class Wave { Sine, Triangle, Square, Saw };

/// A tone sweeping from `fromHz` to `toHz` over its length, amplitude 1.
Samples Tone(double seconds, float fromHz, float toHz, Wave wave = Wave::Sine);
/// White noise, amplitude 1, the same for the same seed.
Samples Noise(double seconds, uint32_t seed);

/// Amplitude over time: a linear rise over `attack`, full level for `hold`,
/// then an exponential fall that reaches 1/1000 after `decay`; zero after.
struct Envelope {
  double attack = 0.005;
  double hold = 0;
  double decay = 0.2;
};
void Shape(Samples& samples, const Envelope& envelope);

/// One-pole low-pass whose cutoff sweeps (exponentially) from `fromHz` to `toHz`.
void LowPass(Samples& samples, float fromHz, float toHz);
inline void LowPass(Samples& samples, float hz) {
  LowPass(samples, hz, hz);
}
/// One-pole high-pass.
void HighPass(Samples& samples, float hz);
/// Band-pass around `hz` (a two-pole resonator; larger q is narrower),
/// its centre sweeping from `hz` to `toHz`.
void BandPass(Samples& samples, float hz, float toHz, float q);

/// Adds `add` x gain into `into`, starting `atSeconds` in; `into` grows to fit.
void Mix(Samples& into, const Samples& add, float gain = 1, double atSeconds = 0);
/// Scales so the largest magnitude is `peak` (silence stays silence).
void Normalize(Samples& samples, float peak);

/// The finished sound.
Sound Make(std::string name, Samples samples);

}  // namespace engine::synth
