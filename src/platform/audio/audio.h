// audio: short sounds played once and one music track played in a loop.
//
// The scene's Audio module (scene.Module<Audio>()) holds the sounds by name
// and plays them on its device:
//
//   auto& audio = scene.Module<Audio>();
//   audio.Add(MakeCrack());                       // a Sound: mono samples
//   Voice v = audio.Play("crack", {.volume = 0.8f, .pitch = 1.2f, .pan = -0.3f});
//   audio.SetPitch(v, 0.9f);                      // while it still plays
//   audio.PlayMusic("music", 0.4f);               // loops until StopMusic
//
// Devices. A new Audio plays on nothing (NullAudioDevice): silent, but its
// observers still hear every sound it would have played. A host that has a
// speaker installs an OpenAlDevice (OpenAL Soft on the desktop, Emscripten's
// OpenAL over Web Audio in the browser: one code path). OpenAlDevice::Open
// gives null when no audio device is there (a server, CI, a container) and
// writes one ordinary log line saying so; the game then goes on silently.
// RecordingAudioDevice keeps every call, for tests.
//
// Parameters. volume is a gain, 0..1 (clamped); pitch a playback-rate
// factor, > 0 (clamped to 1/16..16; 2 is an octave up and twice as fast);
// pan -1 (left) .. 1 (right), 0 the middle.
//
// Muting and pausing. While muted or paused nothing new plays and observers
// hear nothing (what is not heard is not reported). SetMuted(true) and
// SetPaused(true) stop every voice; muting stops the music too, pausing
// holds it and unpausing goes on with it. The browser allows sound only
// after a user gesture and should stop while the page is hidden: a host
// calls Unlock() from each touch, click or key and SetPaused(hidden) when
// its visibility changes; Unlock() resumes a device that started suspended
// (again on each call, as a browser may refuse a gesture's first event).
//
// Voices. Play returns a Voice, a handle that goes stale when its sound
// ends or is stopped (or its channel is taken for a newer sound); every
// call on a stale or empty Voice does nothing. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/scene.h"

namespace engine {

/// Mono samples in -1..1 at `sampleRate` samples per second.
struct Sound {
  std::string name;
  int sampleRate = 22050;
  std::vector<float> samples;

  double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};

/// A sound by name and the code that makes it (its samples may take a
/// while to compute).
struct SoundMaker {
  std::string name;
  std::function<Sound()> make;
};

struct PlayParams {
  float volume = 1;  // gain, 0..1
  float pitch = 1;   // playback-rate factor
  float pan = 0;     // -1 left .. 1 right
};

/// A playing sound on a device; 0 is none.
using VoiceId = uint32_t;

/// What plays the sounds. Buffers are the device's copies of sounds, by the
/// index Load returns.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// A copy of `sound` on the device; its index for Play.
  virtual int Load(const Sound& sound) = 0;
  /// Starts buffer `buffer`; 0 when it cannot play (no channel, bad index).
  virtual VoiceId Play(int buffer, const PlayParams& params, bool loop) = 0;
  virtual void SetPitch(VoiceId voice, float pitch) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  /// Holds (true) or resumes (false) the whole output.
  virtual void SetPaused(bool paused) = 0;
  /// Whether anything is ever heard from it (false: sounds need not be made).
  virtual bool audible() const { return true; }
  /// Whether it stays silent until a user gesture (Audio::Unlock), as a
  /// browser's output does: sounds need not be made before one.
  virtual bool waitsForGesture() const { return false; }
};

/// Plays on nothing; every voice has ended at once.
class NullAudioDevice final : public AudioDevice {
 public:
  int Load(const Sound&) override { return loaded_++; }
  VoiceId Play(int, const PlayParams&, bool) override { return 0; }
  void SetPitch(VoiceId, float) override {}
  void SetVolume(VoiceId, float) override {}
  void Stop(VoiceId) override {}
  bool IsPlaying(VoiceId) const override { return false; }
  void SetPaused(bool) override {}
  bool audible() const override { return false; }

 private:
  int loaded_ = 0;
};

/// Keeps every call, for tests. A voice plays until stopped.
class RecordingAudioDevice final : public AudioDevice {
 public:
  struct Played {
    int buffer;
    PlayParams params;
    bool loop;
    VoiceId voice;
  };
  int Load(const Sound& sound) override;
  VoiceId Play(int buffer, const PlayParams& params, bool loop) override;
  void SetPitch(VoiceId voice, float pitch) override;
  void SetVolume(VoiceId voice, float volume) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetPaused(bool paused) override { paused_ = paused; }
  bool waitsForGesture() const override { return waitsForGesture_; }
  /// Acts as a browser's output, silent until a gesture.
  void SetWaitsForGesture(bool waits) { waitsForGesture_ = waits; }

  const std::vector<std::string>& loaded() const { return loaded_; }
  const std::vector<Played>& played() const { return played_; }
  /// The pitch and volume a voice has now (its last Set, else its start).
  const PlayParams* Current(VoiceId voice) const;
  bool paused() const { return paused_; }

 private:
  std::vector<std::string> loaded_;
  std::vector<Played> played_;
  std::unordered_map<VoiceId, PlayParams> live_;
  bool paused_ = false;
  bool waitsForGesture_ = false;
};

/// OpenAL Soft (desktop) or Emscripten's OpenAL (browser).
class OpenAlDevice final : public AudioDevice {
 public:
  /// Channels for sounds at once (the music has one of its own).
  static constexpr int kChannels = 24;

  /// Opens the default output. Null, with one ordinary line on `log`
  /// ("audio: no audio device (...); playing silently"), when there is none
  /// or OpenAL was not built in.
  static std::unique_ptr<OpenAlDevice> Open(Log& log);
  ~OpenAlDevice() override;

  int Load(const Sound& sound) override;
  VoiceId Play(int buffer, const PlayParams& params, bool loop) override;
  void SetPitch(VoiceId voice, float pitch) override;
  void SetVolume(VoiceId voice, float volume) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetPaused(bool paused) override;
  /// In the browser: its output starts suspended until a gesture.
  bool waitsForGesture() const override;

  struct State;  // OpenAL's side, inside the module

 private:
  OpenAlDevice();
  std::unique_ptr<State> state_;
};

/// The scene's sounds: scene.Module<Audio>().
class Audio {
 public:
  struct Voice {
    VoiceId id = 0;
    explicit operator bool() const { return id != 0; }
  };
  /// Told of every sound that plays (the music too), before it starts.
  using Observer = std::function<void(std::string_view name, const PlayParams& params)>;

  /// Plays on a NullAudioDevice until SetDevice.
  explicit Audio(Scene& scene);
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  /// Replaces the device (null: a NullAudioDevice); the sounds added so far
  /// are loaded onto it; the music, if any, starts again on it.
  void SetDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice& device() { return *device_; }

  /// Adds (or replaces) a sound by its name.
  void Add(const Sound& sound);
  /// Adds (or replaces) a sound made only when a device that is heard needs
  /// it: at once when there is one, else when one is installed, on the
  /// first gesture for a device that waits for one, or when its length is
  /// asked. On a NullAudioDevice it is never made.
  void AddLazy(SoundMaker maker);
  bool Has(std::string_view name) const;
  /// Length of a sound in seconds at pitch 1; 0 if there is none.
  double Seconds(std::string_view name) const;

  /// Plays a sound once. Nothing (an empty Voice) while muted or paused; an
  /// unknown name is one error line per name.
  Voice Play(std::string_view name, PlayParams params = {});
  void SetPitch(Voice voice, float pitch);
  void SetVolume(Voice voice, float volume);
  void Stop(Voice voice);
  bool IsPlaying(Voice voice) const;

  /// Loops `name` as the music, replacing any music; kept while muted or
  /// paused and heard again once neither holds.
  void PlayMusic(std::string_view name, float volume);
  void SetMusicVolume(float volume);
  void StopMusic();
  const std::string& music() const { return musicName_; }

  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  /// Called from a user gesture: resumes a device that a browser kept
  /// suspended until one (unless the game is paused). Safe to call on
  /// every gesture.
  void Unlock();
  bool unlocked() const { return unlocked_; }

  int AddObserver(Observer observer);
  void RemoveObserver(int id);

 private:
  struct Entry {
    Sound sound;
    std::function<Sound()> make;  // set until the sound is made
    int buffer = -1;
  };
  /// Makes the entry's sound if it waits to be, and loads it.
  void Make(Entry& e) const;
  bool Audible() const { return !muted_ && !paused_; }
  /// Whether the device is heard now, so that sounds must be made.
  bool Heard() const { return device_->audible() && (unlocked_ || !device_->waitsForGesture()); }
  void MakeWaiting();
  void StartMusic();
  void Notify(std::string_view name, const PlayParams& params);

  Log& log_;
  std::unique_ptr<AudioDevice> device_;
  // Mutable: a length asked of a sound not made yet makes it.
  mutable std::vector<Entry> sounds_;
  std::vector<VoiceId> voices_;  // started and maybe still playing, for stop-all
  std::string musicName_;
  float musicVolume_ = 1;
  VoiceId musicVoice_ = 0;
  bool muted_ = false;
  bool paused_ = false;
  bool unlocked_ = false;
  std::vector<std::string> reportedUnknown_;
  struct ObserverEntry {
    int id;
    Observer observer;
  };
  std::vector<ObserverEntry> observers_;
  int nextObserverId_ = 1;
};

}  // namespace engine
