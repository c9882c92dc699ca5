// The scene's sound module: names to device buffers, the music voice, the
// mute and pause switches and the observers.
//
// Approach: the module keeps the sounds themselves (not only the device's
// copies) so a device installed later, or a new one, gets them all; it
// remembers the voices it started so muting and pausing can stop them,
// and drops the ones that have ended on each Play, which keeps that list
// as short as the sounds that play at once.
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// NaN and infinity are caught first, as std::clamp would pass NaN through. A pitch of 40 becomes
// 16, but an infinite one becomes 1.
PlayParams Clamped(PlayParams p) {
  p.volume = std::isfinite(p.volume) ? std::clamp(p.volume, 0.0f, 1.0f) : 0.0f;
  p.pitch = std::isfinite(p.pitch) ? std::clamp(p.pitch, 1.0f / 16, 16.0f) : 1.0f;
  p.pan = std::isfinite(p.pan) ? std::clamp(p.pan, -1.0f, 1.0f) : 0.0f;
  return p;
}

}  // namespace

// ------------------------------------------------------------ recording

int RecordingAudioDevice::Load(const Sound& sound) {
  loaded_.push_back(sound.name);
  return static_cast<int>(loaded_.size()) - 1;
}

VoiceId RecordingAudioDevice::Play(int buffer, const PlayParams& params, bool loop) {
  if (buffer < 0 || buffer >= static_cast<int>(loaded_.size())) return 0;
  // Ids count up from 1, so 0 stays free for none; played_ never shrinks, so an id is not handed
  // out twice.
  const VoiceId voice = static_cast<VoiceId>(played_.size()) + 1;
  played_.push_back({buffer, params, loop, voice});
  live_[voice] = params;
  return voice;
}

void RecordingAudioDevice::SetPitch(VoiceId voice, float pitch) {
  if (auto it = live_.find(voice); it != live_.end()) it->second.pitch = pitch;
}

void RecordingAudioDevice::SetVolume(VoiceId voice, float volume) {
  if (auto it = live_.find(voice); it != live_.end()) it->second.volume = volume;
}

void RecordingAudioDevice::Stop(VoiceId voice) {
  live_.erase(voice);
}

bool RecordingAudioDevice::IsPlaying(VoiceId voice) const {
  return live_.count(voice) > 0;
}

const PlayParams* RecordingAudioDevice::Current(VoiceId voice) const {
  auto it = live_.find(voice);
  return it == live_.end() ? nullptr : &it->second;
}

// ------------------------------------------------------------ module

Audio::Audio(Scene& scene) : log_(scene.log()), device_(std::make_unique<NullAudioDevice>()) {}

// Voice ids and buffer indices mean something only to the device that gave them, so the old voices
// are stopped and forgotten before it goes, and each entry loses its index.
void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
  for (VoiceId v : voices_) device_->Stop(v);
  if (musicVoice_) device_->Stop(musicVoice_);
  voices_.clear();
  musicVoice_ = 0;
  device_ = device ? std::move(device) : std::make_unique<NullAudioDevice>();
  for (Entry& e : sounds_) {
    e.buffer = -1;
    if (!e.make) {
      e.buffer = device_->Load(e.sound);
    } else if (Heard()) {
      Make(e);
    }
  }
  device_->SetPaused(paused_);
  if (!musicName_.empty() && !muted_) StartMusic();
}

// Runs a maker at most once: clearing make marks the sound as made. The entry's name is saved
// around the call, as lookups go by it and the maker's Sound may carry another.
void Audio::Make(Entry& e) const {
  if (!e.make) return;
  std::string name = std::move(e.sound.name);
  e.sound = e.make();
  e.sound.name = std::move(name);
  e.make = nullptr;
  e.buffer = device_->Load(e.sound);
}

void Audio::Add(const Sound& sound) {
  for (Entry& e : sounds_) {
    if (e.sound.name == sound.name) {
      e.sound = sound;
      // A maker left here would later overwrite the sound just added.
      e.make = nullptr;
      e.buffer = device_->Load(sound);
      return;
    }
  }
  sounds_.push_back({sound, nullptr, device_->Load(sound)});
}

void Audio::AddLazy(SoundMaker maker) {
  if (!maker.make) return;
  Entry* entry = nullptr;
  for (Entry& e : sounds_) {
    if (e.sound.name == maker.name) entry = &e;
  }
  if (!entry) entry = &sounds_.emplace_back();
  entry->sound = Sound{};
  entry->sound.name = std::move(maker.name);
  entry->make = std::move(maker.make);
  entry->buffer = -1;
  if (Heard()) Make(*entry);
}

bool Audio::Has(std::string_view name) const {
  return std::any_of(sounds_.begin(), sounds_.end(),
                     [&](const Entry& e) { return e.sound.name == name; });
}

// Makes a waiting sound even on a device that is not heard, since the length comes from its
// samples: 11025 of them at 22050 a second give 0.5.
double Audio::Seconds(std::string_view name) const {
  for (Entry& e : sounds_) {
    if (e.sound.name != name) continue;
    Make(e);
    return e.sound.seconds();
  }
  return 0;
}

Audio::Voice Audio::Play(std::string_view name, PlayParams params) {
  if (!Audible()) return {};
  const Entry* entry = nullptr;
  for (const Entry& e : sounds_)
    if (e.sound.name == name) entry = &e;
  if (!entry) {
    const std::string key(name);
    if (std::find(reportedUnknown_.begin(), reportedUnknown_.end(), key) ==
        reportedUnknown_.end()) {
      reportedUnknown_.push_back(key);
      log_.Error("audio: no sound named '" + key + "'");
    }
    return {};
  }
  // Clamped before Notify, so observers are told the values the device gets. They are told before
  // the device is asked, so an empty Voice may still have been reported, as on a NullAudioDevice.
  params = Clamped(params);
  Notify(name, params);
  std::erase_if(voices_, [this](VoiceId v) { return !device_->IsPlaying(v); });
  const VoiceId id = device_->Play(entry->buffer, params, false);
  if (id) voices_.push_back(id);
  return Voice{id};
}

void Audio::SetPitch(Voice voice, float pitch) {
  if (voice) device_->SetPitch(voice.id, Clamped({1, pitch, 0}).pitch);
}

void Audio::SetVolume(Voice voice, float volume) {
  if (voice) device_->SetVolume(voice.id, Clamped({volume, 1, 0}).volume);
}

void Audio::Stop(Voice voice) {
  if (voice) device_->Stop(voice.id);
}

bool Audio::IsPlaying(Voice voice) const {
  return voice && device_->IsPlaying(voice.id);
}

// The name and volume are kept even when nothing may start now; SetMuted, SetPaused, SetDevice and
// MakeWaiting start the music from them later.
void Audio::PlayMusic(std::string_view name, float volume) {
  StopMusic();
  musicName_ = std::string(name);
  musicVolume_ = Clamped({volume, 1, 0}).volume;
  if (Audible()) StartMusic();
}

void Audio::SetMusicVolume(float volume) {
  musicVolume_ = Clamped({volume, 1, 0}).volume;
  if (musicVoice_) device_->SetVolume(musicVoice_, musicVolume_);
}

void Audio::StopMusic() {
  if (musicVoice_) device_->Stop(musicVoice_);
  musicVoice_ = 0;
  // The empty name tells a stop from a mute: without a name nothing starts the music again.
  musicName_.clear();
}

// Leaves the mute and pause checks to its callers. A sound not made yet has buffer -1, for which
// the device gives 0, so musicVoice_ stays 0 until MakeWaiting starts it.
void Audio::StartMusic() {
  for (const Entry& e : sounds_) {
    if (e.sound.name != musicName_) continue;
    const PlayParams params{musicVolume_, 1, 0};
    Notify(musicName_, params);
    musicVoice_ = device_->Play(e.buffer, params, true);
    return;
  }
  log_.Error("audio: no sound named '" + musicName_ + "' for the music");
}

void Audio::SetMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  if (muted_) {
    for (VoiceId v : voices_) device_->Stop(v);
    voices_.clear();
    if (musicVoice_) device_->Stop(musicVoice_);
    musicVoice_ = 0;
  } else if (!musicName_.empty() && !paused_) {
    // The music starts from its beginning, as muting stopped its voice. During a pause this is
    // left to SetPaused(false).
    StartMusic();
  }
}

void Audio::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused_) {
    for (VoiceId v : voices_) device_->Stop(v);
    voices_.clear();
  }
  device_->SetPaused(paused_);
  // A music voice held by the device still counts as playing and goes on. A start is needed when
  // there is none to resume, as after PlayMusic or an unmute during the pause.
  if (!paused_ && !muted_ && !musicName_.empty() && !device_->IsPlaying(musicVoice_)) StartMusic();
}

void Audio::Unlock() {
  // Every gesture asks again: a browser may have refused an earlier one.
  const bool first = !unlocked_;
  unlocked_ = true;
  if (!paused_) device_->SetPaused(false);
  // Once is enough: unlocked_ stays true, so AddLazy and SetDevice then make sounds at once on
  // such a device.
  if (first && device_->waitsForGesture()) MakeWaiting();
}

void Audio::MakeWaiting() {
  if (!Heard()) return;
  bool madeMusic = false;
  for (Entry& e : sounds_) {
    if (!e.make) continue;
    madeMusic = madeMusic || e.sound.name == musicName_;
    Make(e);
  }
  // The music asked for before could not start without its sound.
  if (madeMusic && Audible() && !device_->IsPlaying(musicVoice_)) StartMusic();
}

int Audio::AddObserver(Observer observer) {
  const int id = nextObserverId_++;
  observers_.push_back({id, std::move(observer)});
  return id;
}

void Audio::RemoveObserver(int id) {
  std::erase_if(observers_, [id](const ObserverEntry& e) { return e.id == id; });
}

void Audio::Notify(std::string_view name, const PlayParams& params) {
  // The count is fixed first, so observers added during the call do not lengthen the loop; the
  // second bound keeps the index valid when some are removed.
  const size_t count = observers_.size();
  for (size_t i = 0; i < count && i < observers_.size(); ++i) {
    // Called through a copy, because an observer that removes itself or adds another could destroy
    // or move the stored function while it runs.
    Observer observer = observers_[i].observer;
    if (observer) observer(name, params);
  }
}

}  // namespace engine
