// Sound from the outside: the executable's traces with and without sound,
// and the desktop window's real output (run under a virtual display with
// OpenAL's file writer, or with no audio device at all; see tests.cmake).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/lashline.h"
#include "support/scratch_dir.h"

namespace {

struct SoundRun : ::testing::Test {
  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunLashline(args, out, err);
  }
  std::vector<nlohmann::json> Trace(const std::string& name) const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(dir / name);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
  static std::vector<nlohmann::json> Without(std::vector<nlohmann::json> trace, const char* type) {
    std::erase_if(trace, [type](const nlohmann::json& line) { return line["type"] == type; });
    return trace;
  }
  static std::vector<nlohmann::json> Only(const std::vector<nlohmann::json>& trace,
                                          const char* type) {
    std::vector<nlohmann::json> kept;
    for (const auto& line : trace)
      if (line["type"] == type) kept.push_back(line);
    return kept;
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }
  /// Which of the desktop sound checks this run is for ("" for none).
  static std::string Check() {
    const char* check = std::getenv("LASHLINE_SOUND_CHECK");
    return check ? check : "";
  }
  test_support::ScratchDir dir{"sound"};
  std::ostringstream out, err;
};

TEST_F(SoundRun, ABotRunTracesTheSameWithSoundOnAndOffApartFromTheSounds) {
  ASSERT_EQ(Run({"--headless", "--bot", "--levels", "1", "--settings", P("a.json"), "--trace",
                 P("on.jsonl")}),
            0)
      << out.str() << err.str();
  ASSERT_EQ(Run({"--headless", "--bot", "--levels", "1", "--mute", "--settings", P("b.json"),
                 "--trace", P("off.jsonl")}),
            0)
      << err.str();
  const auto on = Trace("on.jsonl"), off = Trace("off.jsonl");
  EXPECT_TRUE(Only(off, "sound").empty()) << "muted: nothing heard";
  const auto sounds = Only(on, "sound");
  ASSERT_GT(sounds.size(), 10u);
  EXPECT_EQ(sounds[0]["name"], "music");
  EXPECT_EQ(Without(on, "sound"), off);
}

/// Mono 16-bit samples and their rate from a WAV file OpenAL wrote.
struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // the first channel
};

Wav ReadWav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav wav;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return wav;
  int bits = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(at + 4);
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
      wav.channels = u16(at + 10);
      wav.rate = static_cast<int>(u32(at + 12));
      bits = u16(at + 22);
    }
    if (std::memcmp(bytes.data() + at, "data", 4) == 0 && bits == 16 && wav.channels > 0) {
      const size_t end = std::min<size_t>(bytes.size(), at + 8 + size);
      for (size_t i = at + 8; i + 2 * wav.channels <= end; i += 2 * wav.channels)
        wav.samples.push_back(static_cast<int16_t>(u16(i)));
      break;
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

TEST_F(SoundRun, TheDesktopWindowPlaysTheCrackAtTheThrow) {
  if (Check() != "capture") GTEST_SKIP() << "run by lashline_desktop_sound_capture";
  // OpenAL's file writer as the speakers: mono 16-bit, real time.
  {
    std::ofstream conf(dir / "alsoft.conf");
    conf << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = 22050\n"
         << "[wave]\nfile = " << P("out.wav") << "\n";
  }
  setenv("ALSOFT_CONF", P("alsoft.conf").c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);
  ASSERT_EQ(Run({"--bot", "--frames", "90", "--settings", P("s.json"), "--trace", P("t.jsonl")}), 0)
      << err.str();

  double crackAt = -1;  // game time of the first crack
  for (const auto& line : Only(Trace("t.jsonl"), "sound"))
    if (line["name"] == "crack" && crackAt < 0) crackAt = line["time"].get<double>();
  ASSERT_GT(crackAt, 0) << "the bot's opening swipe throws the whip";

  const Wav wav = ReadWav(dir / "out.wav");
  ASSERT_EQ(wav.rate, 22050);
  ASSERT_GT(wav.samples.size(), size_t(wav.rate)) << "a second of sound at least";
  // The music starts with the game (game time 0); the crack is the one
  // sharp, bright burst: find the 5 ms stretch where the signal changes most.
  size_t musicStart = 0;
  while (musicStart < wav.samples.size() && std::abs(wav.samples[musicStart]) < 50) ++musicStart;
  ASSERT_LT(musicStart, wav.samples.size()) << "the output is silent";
  const size_t window = wav.rate / 200;
  double loudest = 0, loudestAt = 0, total = 0;
  int windows = 0;
  for (size_t k = musicStart + 1; k + window < wav.samples.size(); k += window) {
    double energy = 0;
    for (size_t i = k; i < k + window; ++i) {
      const double d = double(wav.samples[i]) - wav.samples[i - 1];
      energy += d * d;
    }
    total += energy;
    ++windows;
    if (energy > loudest) {
      loudest = energy;
      loudestAt = double(k - musicStart) / wav.rate;
    }
  }
  EXPECT_GT(loudest, 20 * total / windows) << "the crack stands out of the music";
  // Game time runs on the window's measured frame times, so the crack is
  // heard at its game time after the music began, give or take the frame
  // it fell in and the output's buffering.
  EXPECT_GT(loudestAt, crackAt - 0.1);
  EXPECT_LT(loudestAt, crackAt + 0.5);
}

TEST_F(SoundRun, TheDesktopWindowWithoutAnAudioDeviceIsSilentAndSaysSoOnce) {
  if (Check() != "no-device") GTEST_SKIP() << "run by lashline_desktop_sound_no_device";
  ASSERT_EQ(Run({"--bot", "--frames", "40", "--settings", P("s.json"), "--trace", P("t.jsonl")}), 0)
      << err.str();
  const auto trace = Trace("t.jsonl");
  int lines = 0;
  for (const auto& line : Only(trace, "log")) {
    const std::string text = line["text"];
    if (text.find("audio") != std::string::npos) {
      ++lines;
      EXPECT_NE(text.find("no audio device"), std::string::npos) << text;
      EXPECT_EQ(line["level"], "info");
    }
  }
  EXPECT_EQ(lines, 1);
  EXPECT_FALSE(Only(trace, "sound").empty()) << "what would have been heard is still traced";
}

}  // namespace
