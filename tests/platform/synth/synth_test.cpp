/*
 * Builds short sample buffers and measures them instead of comparing stored audio. Zero crossings
 * give the pitch, the root mean square gives the level, and single samples are checked where a
 * formula gives their value.
 */
#include "platform/synth/synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace engine::synth;

/// Upward zero crossings per second over [from, to) seconds: the frequency.
double Frequency(const Samples& s, double from, double to) {
  // One upward crossing is one cycle, so the result moves in steps of 1 / (to - from): 10 Hz for a
  // 0.1 s window, which is why the sweep checks are loose.
  const int a = Frames(from), b = Frames(to);
  int crossings = 0;
  for (int i = a + 1; i < b; ++i) crossings += s[i - 1] < 0 && s[i] >= 0 ? 1 : 0;
  return crossings / (to - from);
}

double Rms(const Samples& s) {
  double sum = 0;
  for (float x : s) sum += double(x) * x;
  return s.empty() ? 0 : std::sqrt(sum / s.size());
}

TEST(Synth, AToneHasItsFrequencyAndASweepMovesInEqualSteps) {
  const Samples a = Tone(1.0, 440, 440);
  EXPECT_EQ(a.size(), size_t(kSampleRate));
  EXPECT_NEAR(Frequency(a, 0, 1), 440, 2);
  // 200 Hz to 800 Hz in one second: halfway through it is at 400 Hz (the
  // geometric middle), not at 500.
  const Samples sweep = Tone(1.0, 200, 800, Wave::Square);
  EXPECT_NEAR(Frequency(sweep, 0.45, 0.55), 400, 15);
  EXPECT_NEAR(Frequency(sweep, 0.0, 0.05), 208, 25);
}

TEST(Synth, AnEnvelopeRisesHoldsAndFallsToAThousandthAtItsEnd) {
  Samples s(Frames(0.6), 1.0f);
  Shape(s, {.attack = 0.1, .hold = 0.1, .decay = 0.3});
  EXPECT_NEAR(s[Frames(0.05)], 0.5, 0.01);
  EXPECT_FLOAT_EQ(s[Frames(0.15)], 1.0f);
  // Halfway through the decay. An even fall by ratio to 1/1000 has reached its square root there,
  // about 0.0316.
  EXPECT_NEAR(s[Frames(0.2 + 0.15)], std::sqrt(1.0 / 1000), 0.002);
  EXPECT_FLOAT_EQ(s[Frames(0.55)], 0.0f);
}

TEST(Synth, FiltersPassTheirBandAndCutTheRest) {
  // Divides by the level of a full-scale sine, so 1.0 means the tone passed unchanged.
  auto kept = [](float hz, auto filter) {
    Samples s = Tone(0.5, hz, hz);
    filter(s);
    // Skip the filter's settling at the start.
    return Rms(Samples(s.begin() + Frames(0.1), s.end())) / std::sqrt(0.5);
  };
  auto low = [](Samples& s) { LowPass(s, 500); };
  auto high = [](Samples& s) { HighPass(s, 500); };
  auto band = [](Samples& s) { BandPass(s, 1000, 1000, 4); };
  EXPECT_GT(kept(100, low), 0.9);
  EXPECT_LT(kept(5000, low), 0.15);
  EXPECT_GT(kept(5000, high), 0.9);
  EXPECT_LT(kept(20, high), 0.1);
  EXPECT_NEAR(kept(1000, band), 1.0, 0.1);
  EXPECT_GT(kept(1000, band), 4 * kept(250, band));
  EXPECT_GT(kept(1000, band), 4 * kept(4000, band));
}

TEST(Synth, NoiseIsTheSameForASeedAndDifferentAcrossSeeds) {
  EXPECT_EQ(Noise(0.1, 5), Noise(0.1, 5));
  EXPECT_NE(Noise(0.1, 5), Noise(0.1, 6));
  const Samples n = Noise(1.0, 5);
  EXPECT_NEAR(Rms(n), 1 / std::sqrt(3.0), 0.02) << "uniform in -1..1";
}

TEST(Synth, MixGrowsToFitAndNormalizeSetsThePeak) {
  Samples into(10, 0.5f);
  // Starts 5 frames in: frame 5 becomes 0.5 + 0.25 * 1 = 0.75, and the buffer grows to 15.
  Mix(into, Samples(10, 1.0f), 0.25f, double(5) / kSampleRate);
  ASSERT_EQ(into.size(), 15u);
  EXPECT_FLOAT_EQ(into[4], 0.5f);
  EXPECT_FLOAT_EQ(into[5], 0.75f);
  EXPECT_FLOAT_EQ(into[14], 0.25f);
  Normalize(into, 0.9f);
  EXPECT_FLOAT_EQ(into[5], 0.9f);
  // Silence has a peak of zero, which must not become a divisor.
  Samples quiet(4, 0.0f);
  Normalize(quiet, 1);
  EXPECT_EQ(quiet, Samples(4, 0.0f));
}

}  // namespace
