// Sound building blocks.
//
// Approach: plain loops over float samples; filters are the simplest that
// do the job (one-pole low and high pass, a two-pole resonator with zeros
// at both ends for band pass), coefficients recomputed per sample only when the cutoff sweeps.
// Noise is a 32-bit xorshift, so a seed gives the same sound everywhere.
#include "platform/synth/synth.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Interpolates by ratio when both ends are positive: 100 to 400 at t = 0.5 gives 200. A zero or
// negative end has no usable ratio, so the sweep becomes linear there.
double SweepAt(double from, double to, double t) {
  return from > 0 && to > 0 ? from * std::pow(to / from, t) : from + (to - from) * t;
}

}  // namespace

int Frames(double seconds) {
  // Rounds to the nearest sample, so 0.1 s gives 2205; zero and negative lengths give an empty
  // sound.
  return seconds > 0 ? static_cast<int>(std::lround(seconds * kSampleRate)) : 0;
}

Samples Tone(double seconds, float fromHz, float toHz, Wave wave) {
  Samples out(Frames(seconds));
  double phase = 0;  // cycles
  // Being a double, n makes i / n a fraction; it stays below 1, so toHz is approached but not
  // quite reached.
  const double n = std::max<size_t>(out.size(), 1);
  for (size_t i = 0; i < out.size(); ++i) {
    const double hz = SweepAt(fromHz, toHz, i / n);
    const double p = phase - std::floor(phase);
    switch (wave) {
      case Wave::Sine:
        out[i] = static_cast<float>(std::sin(2 * kPi * p));
        break;
      case Wave::Triangle:
        // Starts at the peak: p = 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
        out[i] = static_cast<float>(4 * std::abs(p - 0.5) - 1);
        break;
      case Wave::Square:
        out[i] = p < 0.5 ? 1.0f : -1.0f;
        break;
      case Wave::Saw:
        out[i] = static_cast<float>(2 * p - 1);
        break;
    }
    // Adding up the phase step by step keeps the wave continuous while hz changes.
    phase += hz / kSampleRate;
  }
  return out;
}

Samples Noise(double seconds, uint32_t seed) {
  Samples out(Frames(seconds));
  // Xorshift never leaves zero, so seed 0 is swapped for a nonzero constant.
  uint32_t x = seed ? seed : 0x9e3779b9u;
  for (float& s : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s = static_cast<float>(x / 2147483647.5 - 1.0);
  }
  return out;
}

void Shape(Samples& samples, const Envelope& e) {
  const double rate = kSampleRate;
  // With this rate, exp(-fall * decay) is exactly the 1/1000 at which the fall ends.
  const double fall = e.decay > 0 ? std::log(1000.0) / e.decay : 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = i / rate;
    double level;
    // With attack 0 this branch is never taken, so the division by it is never reached.
    if (t < e.attack) {
      level = t / e.attack;
    } else if (t < e.attack + e.hold) {
      level = 1;
    } else {
      const double after = t - e.attack - e.hold;
      level = after < e.decay ? std::exp(-fall * after) : 0;
    }
    samples[i] *= static_cast<float>(level);
  }
}

void LowPass(Samples& samples, float fromHz, float toHz) {
  float y = 0;
  const double n = std::max<size_t>(samples.size(), 1);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double hz = SweepAt(fromHz, toHz, i / n);
    // A cutoff of 0 Hz gives a = 0, which holds the output at 0; high cutoffs bring a near 1,
    // which passes the input almost unchanged.
    const float a = static_cast<float>(1 - std::exp(-2 * kPi * hz / kSampleRate));
    y += a * (samples[i] - y);
    samples[i] = y;
  }
}

void HighPass(Samples& samples, float hz) {
  const float a = static_cast<float>(std::exp(-2 * kPi * hz / kSampleRate));
  float previousIn = 0, y = 0;
  for (float& s : samples) {
    // Only changes in the input feed y; under a constant input it shrinks by the factor a each
    // sample.
    y = a * (y + s - previousIn);
    previousIn = s;
    s = y;
  }
}

void BandPass(Samples& samples, float hz, float toHz, float q) {
  // Zeros at 0 Hz and at the Nyquist frequency, poles at the centre: the
  // peak gain is about 1 whatever the width.
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  const double n = std::max<size_t>(samples.size(), 1);
  // The width is fixed from the starting hz: 1000 Hz with q 5 stays 200 Hz wide throughout the
  // sweep. The 1 Hz minimum keeps r below 1, so the resonance dies away.
  const double bandwidth = std::max(1.0f, hz / std::max(q, 0.1f));
  const double r = std::exp(-kPi * bandwidth / kSampleRate);
  const double gain = (1 - r * r) / 2;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double centre = SweepAt(hz, toHz, i / n);
    const double c = 2 * r * std::cos(2 * kPi * centre / kSampleRate);
    const double x = samples[i];
    const double y = gain * (x - x2) + c * y1 - r * r * y2;
    // Older values shift first; otherwise x2 and y2 would receive the current sample.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    samples[i] = static_cast<float>(y);
  }
}

void Mix(Samples& into, const Samples& add, float gain, double atSeconds) {
  const size_t start = static_cast<size_t>(Frames(atSeconds));
  // Any gap between the old end and start is filled with silence.
  if (into.size() < start + add.size()) into.resize(start + add.size(), 0.0f);
  for (size_t i = 0; i < add.size(); ++i) into[start + i] += gain * add[i];
}

void Normalize(Samples& samples, float peak) {
  float largest = 0;
  for (float s : samples) largest = std::max(largest, std::abs(s));
  // Silent or empty input has no peak to divide by.
  if (largest <= 0) return;
  // Quiet sounds are raised too: largest 0.3 with peak 0.9 gives k = 3.
  const float k = peak / largest;
  for (float& s : samples) s *= k;
}

Sound Make(std::string name, Samples samples) {
  Sound sound;
  sound.name = std::move(name);
  sound.sampleRate = kSampleRate;
  sound.samples = std::move(samples);
  return sound;
}

}  // namespace engine::synth
