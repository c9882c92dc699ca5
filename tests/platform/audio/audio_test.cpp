#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every sample has the same value, since no test looks at the waveform. Only the length counts:
// seconds times the sound's own default sample rate.
engine::Sound MakeSound(const std::string& name, double seconds = 0.5) {
  engine::Sound s;
  s.name = name;
  s.samples.assign(static_cast<size_t>(seconds * s.sampleRate), 0.25f);
  return s;
}

/// An Audio on a recording device, with every sound it reports.
struct AudioRig {
  // The raw pointer is taken before ownership moves to audio, so that tests can still look into
  // the device. The observer captures this, so a rig must stay where it was built.
  AudioRig() {
    auto made = std::make_unique<engine::RecordingAudioDevice>();
    device = made.get();
    audio.SetDevice(std::move(made));
    audio.AddObserver([this](std::string_view name, const engine::PlayParams& p) {
      heard.push_back(std::string(name));
      params.push_back(p);
    });
    for (const char* name : {"crack", "hint", "music"}) audio.Add(MakeSound(name));
  }
  // Declared first because log and audio are both built from it; members are destroyed in reverse
  // order, so the scene also outlives them.
  engine::Scene scene;
  engine::LogCapture log{scene.log()};
  engine::Audio& audio = scene.Module<engine::Audio>();
  engine::RecordingAudioDevice* device = nullptr;
  // Filled together with params, one entry in each per reported play. Some tests clear heard
  // alone, after which the indices of the two no longer match.
  std::vector<std::string> heard;
  std::vector<engine::PlayParams> params;
};

TEST(Audio, APlayReachesTheObserversAndTheDeviceWithItsParametersKeptInRange) {
  struct Case {
    engine::PlayParams asked, played;
  };
  // Volume is held to 0..1, pitch to 1/16..16 and pan to -1..1. A value that is not finite is not
  // clamped but replaced by a neutral one: an infinite pitch becomes 1, not 16, and a volume that
  // is not a number becomes silence.
  const Case cases[] = {
      {{0.5f, 1.25f, -0.3f}, {0.5f, 1.25f, -0.3f}},
      {{2.0f, 100.0f, 3.0f}, {1.0f, 16.0f, 1.0f}},
      {{-1.0f, 0.0f, -7.0f}, {0.0f, 1.0f / 16, -1.0f}},
      {{NAN, INFINITY, NAN}, {0.0f, 1.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    AudioRig rig;
    const engine::Audio::Voice voice = rig.audio.Play("crack", c.asked);
    ASSERT_TRUE(voice);
    ASSERT_EQ(rig.heard, std::vector<std::string>{"crack"});
    ASSERT_EQ(rig.device->played().size(), 1u);
    const engine::PlayParams& p = rig.device->played()[0].params;
    EXPECT_FLOAT_EQ(p.volume, c.played.volume);
    EXPECT_FLOAT_EQ(p.pitch, c.played.pitch);
    EXPECT_FLOAT_EQ(p.pan, c.played.pan);
    EXPECT_FLOAT_EQ(rig.params[0].pitch, c.played.pitch) << "observers hear what plays";
    // The device records a play by buffer number, and that number is an index into its list of
    // loaded sounds.
    EXPECT_EQ(rig.device->loaded()[rig.device->played()[0].buffer], "crack");
  }
}

TEST(Audio, AVoiceCanBeRetunedAndStoppedWhileItPlays) {
  AudioRig rig;
  const engine::Audio::Voice voice = rig.audio.Play("crack");
  rig.audio.SetPitch(voice, 0.6f);
  rig.audio.SetVolume(voice, 0.4f);
  // Current gives null for a voice it does not know, so this is asserted before the result is
  // read.
  ASSERT_NE(rig.device->Current(voice.id), nullptr);
  EXPECT_FLOAT_EQ(rig.device->Current(voice.id)->pitch, 0.6f);
  EXPECT_FLOAT_EQ(rig.device->Current(voice.id)->volume, 0.4f);
  rig.audio.Stop(voice);
  EXPECT_FALSE(rig.audio.IsPlaying(voice));
  // An empty voice is nothing to act on.
  rig.audio.SetPitch({}, 2);
  rig.audio.Stop({});
  EXPECT_FALSE(rig.audio.IsPlaying({}));
}

TEST(Audio, MutingStopsEveryVoiceAndTheMusicAndNothingIsHeardUntilUnmuted) {
  AudioRig rig;
  rig.audio.PlayMusic("music", 0.3f);
  const engine::Audio::Voice crack = rig.audio.Play("crack");
  // The music's voice is taken from the device's record, where it is the first play because
  // PlayMusic ran before anything else.
  const engine::VoiceId music = rig.device->played()[0].voice;
  rig.audio.SetMuted(true);
  EXPECT_FALSE(rig.audio.IsPlaying(crack));
  EXPECT_FALSE(rig.device->IsPlaying(music));
  rig.heard.clear();
  // While muted, Play gives back an empty voice, which tests as false.
  EXPECT_FALSE(rig.audio.Play("hint"));
  EXPECT_TRUE(rig.heard.empty()) << "what is not heard is not reported";
  EXPECT_EQ(rig.audio.music(), "music") << "the music is kept for later";

  rig.audio.SetMuted(false);
  // Muting really stopped the music, so unmuting starts it as a new play that observers hear
  // about. It has to loop and keep its volume of 0.3 as before.
  ASSERT_EQ(rig.heard, std::vector<std::string>{"music"});
  const auto& last = rig.device->played().back();
  EXPECT_TRUE(last.loop);
  EXPECT_FLOAT_EQ(last.params.volume, 0.3f);
}

TEST(Audio, PausingStopsTheSoundsAndHoldsTheMusicWhichGoesOnAfterwards) {
  AudioRig rig;
  rig.audio.PlayMusic("music", 0.3f);
  const engine::VoiceId music = rig.device->played()[0].voice;
  const engine::Audio::Voice crack = rig.audio.Play("crack");
  // Unlike muting, pausing holds the whole device. Short sounds are stopped for good, while the
  // music keeps its voice and can go on from where it was.
  rig.audio.SetPaused(true);
  EXPECT_TRUE(rig.device->paused());
  EXPECT_FALSE(rig.audio.IsPlaying(crack));
  EXPECT_TRUE(rig.device->IsPlaying(music)) << "held, not stopped";
  EXPECT_FALSE(rig.audio.Play("crack"));

  rig.heard.clear();
  rig.audio.SetPaused(false);
  EXPECT_FALSE(rig.device->paused());
  EXPECT_TRUE(rig.heard.empty()) << "the held music goes on rather than starting again";
  EXPECT_TRUE(rig.audio.Play("crack"));
}

TEST(Audio, UnlockResumesTheDeviceUnlessTheGameIsPaused) {
  AudioRig rig;
  rig.audio.SetPaused(true);
  // Unlocking is remembered even though the pause keeps the device held, so ending the pause is
  // enough to let it run.
  rig.audio.Unlock();
  EXPECT_TRUE(rig.audio.unlocked());
  EXPECT_TRUE(rig.device->paused()) << "a hidden page stays quiet after a touch";
  rig.audio.SetPaused(false);
  EXPECT_FALSE(rig.device->paused());

  // A browser that refused the first gesture's resume (the device is still
  // held) is asked again by the next one.
  rig.device->SetPaused(true);
  // Audio is already unlocked and not paused at this point; only the device is held. Unlock must
  // therefore not return early because it has been called before.
  rig.audio.Unlock();
  EXPECT_FALSE(rig.device->paused()) << "each gesture asks the device to run";
}

// The second play of the same unknown name adds no line, so a sound missing from the game cannot
// flood the log.
TEST(Audio, AnUnknownSoundIsOneErrorLineAndPlaysNothing) {
  AudioRig rig;
  EXPECT_FALSE(rig.audio.Play("thunder"));
  EXPECT_FALSE(rig.audio.Play("thunder"));
  EXPECT_EQ(rig.log.Errors("no sound named 'thunder'"), 1);
  EXPECT_TRUE(rig.heard.empty());
  EXPECT_TRUE(rig.device->played().empty());
}

TEST(Audio, ANewDeviceGetsEverySoundAndTheMusicStartsAgainOnIt) {
  AudioRig rig;
  rig.audio.PlayMusic("music", 0.5f);
  auto second = std::make_unique<engine::RecordingAudioDevice>();
  engine::RecordingAudioDevice* now = second.get();
  // Buffers belong to a device, so Audio has to keep the sounds themselves and load them all again
  // here. The music needs its buffer before it can restart.
  rig.audio.SetDevice(std::move(second));
  EXPECT_EQ(now->loaded(), (std::vector<std::string>{"crack", "hint", "music"}));
  ASSERT_EQ(now->played().size(), 1u);
  EXPECT_TRUE(now->played()[0].loop);
  EXPECT_FALSE(rig.device == now);
  // Without any device it is silent but still tells its observers.
  rig.audio.SetDevice(nullptr);
  rig.heard.clear();
  // The voice is empty because nothing plays, but the observer is told all the same. This differs
  // from muting, where observers hear nothing.
  EXPECT_FALSE(rig.audio.Play("crack"));
  EXPECT_EQ(rig.heard, std::vector<std::string>{"crack"});
}

// A sound added to be made later is made only for a device that is heard:
// never on no device (its observers still hear it), at once when one comes,
// and when its length is asked.
TEST(Audio, ALazySoundIsMadeOnlyWhenADeviceThatIsHeardNeedsIt) {
  engine::Scene scene;
  engine::Audio& audio = scene.Module<engine::Audio>();
  std::vector<std::string> made, heard;
  auto maker = [&](const std::string& name, double seconds) {
    return engine::SoundMaker{name, [&made, name, seconds] {
                                made.push_back(name);
                                return MakeSound("whatever it calls itself", seconds);
                              }};
  };
  audio.AddObserver([&](std::string_view name, const engine::PlayParams&) {
    heard.push_back(std::string(name));
  });
  audio.AddLazy(maker("crack", 0.5));
  audio.AddLazy(maker("music", 2));
  audio.AddLazy(maker("win", 1.5));
  audio.PlayMusic("music", 0.5f);
  EXPECT_FALSE(audio.Play("crack"));
  EXPECT_EQ(heard, (std::vector<std::string>{"music", "crack"}));
  EXPECT_TRUE(made.empty());
  EXPECT_DOUBLE_EQ(audio.Seconds("win"), 1.5);  // a length makes it
  EXPECT_EQ(made, std::vector<std::string>{"win"});

  auto recording = std::make_unique<engine::RecordingAudioDevice>();
  engine::RecordingAudioDevice* device = recording.get();
  audio.SetDevice(std::move(recording));
  EXPECT_EQ(made, (std::vector<std::string>{"win", "crack", "music"}));
  EXPECT_EQ(device->loaded(), (std::vector<std::string>{"crack", "music", "win"}));
  ASSERT_EQ(device->played().size(), 1u);  // the music, on its own buffer
  EXPECT_EQ(device->played()[0].buffer, 1);
  EXPECT_TRUE(audio.Play("crack"));
  // Added while a device is heard: made at once.
  audio.AddLazy(maker("hint", 0.2));
  EXPECT_EQ(made.back(), "hint");
  EXPECT_EQ(device->loaded().back(), "hint");
}

// A browser's output is silent until a gesture: nothing is made before
// the first one, and the music asked for earlier starts with it.
TEST(Audio, OnAnOutputThatWaitsForAGestureSoundsAreMadeOnTheFirstOne) {
  engine::Scene scene;
  engine::Audio& audio = scene.Module<engine::Audio>();
  auto recording = std::make_unique<engine::RecordingAudioDevice>();
  recording->SetWaitsForGesture(true);
  engine::RecordingAudioDevice* device = recording.get();
  audio.SetDevice(std::move(recording));
  int made = 0;
  for (const char* name : {"crack", "music"}) {
    audio.AddLazy({name, [&made] {
                     ++made;
                     return MakeSound("x");
                   }});
  }
  audio.PlayMusic("music", 0.5f);
  audio.Play("crack");
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(device->played().empty());
  audio.Unlock();
  EXPECT_EQ(made, 2);
  EXPECT_EQ(device->loaded(), (std::vector<std::string>{"crack", "music"}));
  ASSERT_EQ(device->played().size(), 1u);
  EXPECT_TRUE(device->played()[0].loop);
  audio.Unlock();  // every gesture calls it: nothing more to make or start
  EXPECT_EQ(made, 2);
  EXPECT_EQ(device->played().size(), 1u);
  EXPECT_TRUE(audio.Play("crack"));
}

// OpenAL reads its drivers once per process, so each OpenAL case is a run
// of its own with its driver in the environment (see tests.cmake); a run
// without that driver skips it.
bool DriverIs(const char* driver) {
  // getenv gives null when the variable is not set. A std::string cannot be made from null, so
  // that is tested first.
  const char* set = std::getenv("ALSOFT_DRIVERS");
  return set && std::string(set) == driver;
}

TEST(OpenAlNoDevice, OpeningWithoutAnOutputGivesNullAndOneLogLine) {
  if (!DriverIs("no-such-driver")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=no-such-driver";
  engine::Scene scene;
  engine::LogCapture log(scene.log());
  // A machine without sound output is an ordinary case: the result is null and the log line is
  // information, not an error.
  std::unique_ptr<engine::OpenAlDevice> device = engine::OpenAlDevice::Open(scene.log());
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Info);
  EXPECT_NE(log.lines()[0].text.find("no audio device"), std::string::npos);
}

TEST(OpenAlNullOutput, SoundsPlayEndAndStopOnARealOpenAlDevice) {
  // OpenAL's null driver mixes into nothing, at real speed.
  if (!DriverIs("null")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
  engine::Scene scene;
  std::unique_ptr<engine::OpenAlDevice> device = engine::OpenAlDevice::Open(scene.log());
  ASSERT_NE(device, nullptr);
  // The long sound outlasts the whole wait below. The short one, 0.05 s at pitch 2, is over after
  // 25 ms, which leaves a wide margin for a slow machine.
  const int longOne = device->Load(MakeSound("long", 5.0));
  const int shortOne = device->Load(MakeSound("short", 0.05));
  const engine::VoiceId held = device->Play(longOne, {1, 1, -0.5f}, false);
  const engine::VoiceId brief = device->Play(shortOne, {1, 2, 0.5f}, false);
  // 0 is the id of no voice; Play returns it when nothing was started, as for the unknown buffer
  // further down.
  ASSERT_NE(held, 0u);
  ASSERT_NE(brief, 0u);
  EXPECT_TRUE(device->IsPlaying(held));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(device->IsPlaying(brief)) << "a 50 ms sound at twice the speed has ended";
  EXPECT_TRUE(device->IsPlaying(held));
  device->Stop(held);
  EXPECT_FALSE(device->IsPlaying(held));
  EXPECT_EQ(device->Play(99, {}, false), 0u) << "no such buffer";

  // More sounds than channels: the oldest channel is taken, and its old
  // voice's handle goes stale instead of reaching the new sound.
  std::vector<engine::VoiceId> voices;
  // One play more than there are channels, so exactly the last one has to take a channel, that of
  // voices[0].
  for (int i = 0; i < engine::OpenAlDevice::kChannels + 1; ++i)
    voices.push_back(device->Play(longOne, {}, false));
  EXPECT_FALSE(device->IsPlaying(voices[0]));
  EXPECT_TRUE(device->IsPlaying(voices.back()));
  // Stopping through the stale handle must do nothing. If handles were bare channel numbers, this
  // would silence the newest sound.
  device->Stop(voices[0]);
  EXPECT_TRUE(device->IsPlaying(voices.back()));
}

}  // namespace
