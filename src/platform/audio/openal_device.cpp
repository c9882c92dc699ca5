// The OpenAL device: OpenAL Soft on the desktop, Emscripten's OpenAL (over
// Web Audio) in the browser.
//
// Approach: one buffer per sound (mono, 16-bit), a fixed pool of sources
// for sounds and one more for the music. A voice id carries its source's
// index and a generation count, so a handle to a source that has since been
// given to a newer sound is stale and ignored. When every source is busy
// the one started longest ago is taken. Pan places the mono source on a
// half circle in front of the listener, relative to it, with distance
// attenuation off, so only the direction (and so the left/right balance)
// changes. Pausing uses ALC_SOFT_pause_device where the device has it
// (OpenAL Soft and Emscripten both do). In the browser the page's audio
// context starts suspended until a gesture; Emscripten's resume only undoes
// its own pause, so a resume also asks the browser to run a suspended
// context. The browser may refuse (no gesture yet, or the landing of a touch
// where only its lift counts); the next resume asks again.
//
// Assumes the main thread only; OpenAL's own mixing thread is its business.
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(LL_AUDIO_OPENAL)
#include <AL/al.h>
#include <AL/alc.h>
#endif
#if defined(LL_AUDIO_OPENAL) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif
#if defined(LL_AUDIO_OPENAL) && defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace engine {

#if defined(LL_AUDIO_OPENAL)

#if defined(__EMSCRIPTEN__)
// clang-format off
// Asks the browser to run the page's audio context if it is suspended; a
// refusal (a promise that rejects or never settles) is not an error.
EM_JS(void, ResumeBrowserAudio, (), {
  if (typeof AL === 'undefined' || !AL.currentCtx || !AL.currentCtx.audioCtx) return;
  var context = AL.currentCtx.audioCtx;
  if (context.state !== 'suspended') return;
  try {
    var asked = context.resume();
    if (asked && asked.catch) asked.catch(function() {});
  } catch (e) {}
});
// clang-format on
#endif

using PauseDeviceFn = void (*)(ALCdevice*);

struct OpenAlDevice::State {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  PauseDeviceFn pause = nullptr;
  PauseDeviceFn resume = nullptr;
  std::vector<ALuint> buffers;
  ALuint sources[kChannels + 1] = {};  // the last one is the music's
  uint32_t generation[kChannels + 1] = {};
  uint64_t startedAt[kChannels + 1] = {};
  uint64_t starts = 0;

  int SourceOf(VoiceId voice) const {
    const int index = static_cast<int>(voice & 0xff) - 1;
    if (index < 0 || index > kChannels || generation[index] != (voice >> 8)) return -1;
    return index;
  }
  bool Busy(int index) const {
    ALint state = AL_STOPPED;
    alGetSourcei(sources[index], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
  }
};

OpenAlDevice::OpenAlDevice() : state_(std::make_unique<State>()) {}

#if !defined(__EMSCRIPTEN__)
namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft and the ALSA library it loads print their own lines to
// stderr while they look for a device (nine of them on a machine without
// one); the game says in one line of its own what that means for play.
// OpenAL reads its log level when it first starts, and ALSA's error
// handler belongs to the one copy of the library in the process, which
// OpenAL loads later by the same name (kept loaded, so the handler stays).
void QuietenAudioLibraries() {
  setenv("ALSOFT_LOGLEVEL", "0", /*overwrite=*/0);  // a level the user set is kept
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NODELETE);
  if (!alsa) return;  // no ALSA here: nothing of it to quieten
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(&IgnoreAlsaMessage);
  dlclose(alsa);
}

}  // namespace
#endif

std::unique_ptr<OpenAlDevice> OpenAlDevice::Open(Log& log) {
#if !defined(__EMSCRIPTEN__)
  QuietenAudioLibraries();
#endif
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    log.Notice("audio: no audio device (OpenAL found none); playing silently");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    log.Notice("audio: no audio device (OpenAL could not start on it); playing silently");
    return nullptr;
  }
  std::unique_ptr<OpenAlDevice> made(new OpenAlDevice());
  State& s = *made->state_;
  s.device = device;
  s.context = context;
  if (alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) {
    s.pause = reinterpret_cast<PauseDeviceFn>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
    s.resume = reinterpret_cast<PauseDeviceFn>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
  }
  alDistanceModel(AL_NONE);
  alGenSources(kChannels + 1, s.sources);
  for (ALuint source : s.sources) alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  return made;
}

OpenAlDevice::~OpenAlDevice() {
  State& s = *state_;
  alSourceStopv(kChannels + 1, s.sources);
  alDeleteSources(kChannels + 1, s.sources);
  if (!s.buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(s.buffers.size()), s.buffers.data());
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  alcCloseDevice(s.device);
}

int OpenAlDevice::Load(const Sound& sound) {
  std::vector<int16_t> pcm(sound.samples.size());
  std::transform(sound.samples.begin(), sound.samples.end(), pcm.begin(), [](float x) {
    return static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
  });
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * 2),
               sound.sampleRate);
  state_->buffers.push_back(buffer);
  return static_cast<int>(state_->buffers.size()) - 1;
}

VoiceId OpenAlDevice::Play(int buffer, const PlayParams& params, bool loop) {
  State& s = *state_;
  if (buffer < 0 || buffer >= static_cast<int>(s.buffers.size())) return 0;
  int index = kChannels;  // the music's own
  if (!loop) {
    index = -1;
    for (int i = 0; i < kChannels && index < 0; ++i)
      if (!s.Busy(i)) index = i;
    if (index < 0) {
      index =
          static_cast<int>(std::min_element(s.startedAt, s.startedAt + kChannels) - s.startedAt);
    }
  }
  const ALuint source = s.sources[index];
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(s.buffers[buffer]));
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_GAIN, params.volume);
  alSourcef(source, AL_PITCH, params.pitch);
  const float pan = params.pan;
  alSource3f(source, AL_POSITION, pan, 0, -std::sqrt(std::max(0.0f, 1 - pan * pan)));
  alSourcePlay(source);
  s.startedAt[index] = ++s.starts;
  ++s.generation[index];
  s.generation[index] &= 0xffffff;
  return (s.generation[index] << 8) | static_cast<VoiceId>(index + 1);
}

void OpenAlDevice::SetPitch(VoiceId voice, float pitch) {
  if (int i = state_->SourceOf(voice); i >= 0) alSourcef(state_->sources[i], AL_PITCH, pitch);
}

void OpenAlDevice::SetVolume(VoiceId voice, float volume) {
  if (int i = state_->SourceOf(voice); i >= 0) alSourcef(state_->sources[i], AL_GAIN, volume);
}

void OpenAlDevice::Stop(VoiceId voice) {
  if (int i = state_->SourceOf(voice); i >= 0) alSourceStop(state_->sources[i]);
}

bool OpenAlDevice::IsPlaying(VoiceId voice) const {
  const int i = state_->SourceOf(voice);
  return i >= 0 && state_->Busy(i);
}

void OpenAlDevice::SetPaused(bool paused) {
  State& s = *state_;
  if (paused && s.pause) s.pause(s.device);
  if (!paused && s.resume) s.resume(s.device);
#if defined(__EMSCRIPTEN__)
  if (!paused) ResumeBrowserAudio();
#endif
}

#else  // built without OpenAL

struct OpenAlDevice::State {};
OpenAlDevice::OpenAlDevice() = default;
OpenAlDevice::~OpenAlDevice() = default;
std::unique_ptr<OpenAlDevice> OpenAlDevice::Open(Log& log) {
  log.Notice("audio: no audio device (built without OpenAL); playing silently");
  return nullptr;
}
int OpenAlDevice::Load(const Sound&) {
  return 0;
}
VoiceId OpenAlDevice::Play(int, const PlayParams&, bool) {
  return 0;
}
void OpenAlDevice::SetPitch(VoiceId, float) {}
void OpenAlDevice::SetVolume(VoiceId, float) {}
void OpenAlDevice::Stop(VoiceId) {}
bool OpenAlDevice::IsPlaying(VoiceId) const {
  return false;
}
void OpenAlDevice::SetPaused(bool) {}

#endif

bool OpenAlDevice::waitsForGesture() const {
#if defined(__EMSCRIPTEN__)
  return true;
#else
  return false;
#endif
}

}  // namespace engine
