// The game's sound: listens to what already happens in the game and plays
// the matching sound on the scene's Audio. The game's own code knows
// nothing of it; it hangs itself on the dispatch observers (every dispatch
// of the context), on the animators' events and on the particle systems'
// plays, and looks at the player's character once a frame. So the game's
// wiring (commands, services, views) is exactly as it was, and a run with
// sound off is the same run.
//
//   moment                                  heard as       moves with the clock
//   the whip clip's throw (OnWhip)          crack          yes
//   the hit effect of a throw that swings   catch          yes
//   a swing starts (a jump camera event)    swoosh         yes; its pitch also
//                                                          follows the swing's speed
//   a swing ends back on a platform         land           yes
//   the character starts to slide          slide          yes; stops with the slide
//   a loss at a wall / in a fall            wall / fall    yes
//   the win: chest and confetti             chest, confetti yes
//   the win / lose pop-up appears           win / lose     no; the music ducks
//   a pop-up's button                       button         no
//   a swipe the character is too busy for   notnow         no
//     (the controller's "not now" puff)
//   a swipe hint appears (a stage load,     hint           no
//     a hint's show event)
//   from start-up on                        music (loop)   no
//
// The clock: while the game clock runs slow (the tutorial's slow-down),
// the sounds that belong to moving things play lower, by ClockPitch of the
// time scale, and the ones still playing come back up with the clock.
//
// The switch: the setting "sound" (1 on, 0 off; absent is on) decides at
// start whether anything is heard; SetSoundOn stores it and mutes or
// unmutes at once. A run started muted (--mute) is silent without storing
// anything. Install it as a scene module before the start scene wakes,
// once the settings exist: scene.SetModule(std::make_unique<SoundService>(scene)).
#pragma once

#include <string>

#include "character/character_view.h"
#include "platform/audio/audio.h"
#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

class SoundService {
 public:
  /// The setting that holds the sound switch.
  static constexpr const char* SOUNDKEY = "sound";
  /// Music level while playing and while a sting plays over it (gain).
  static constexpr float kMusicVolume = 0.35f, kMusicDuckedVolume = 0.08f;
  /// Lowest pitch factor the slow clock gives (at time scale 0).
  static constexpr float kSlowestClockPitch = 0.5f;
  /// Swing speed (units per second of game time) heard at pitch 1; the
  /// swoosh's pitch follows speed / this within kSwooshPitchRange.
  static constexpr float kSwingReferenceSpeed = 12.0f;
  static constexpr float kSwooshPitchMin = 0.7f, kSwooshPitchMax = 1.5f;
  /// Left and right whips are heard this far to their side (pan).
  static constexpr float kWhipPan = 0.35f;

  /// Adds the game's sounds to the scene's Audio, starts the music and
  /// mutes if the setting says off or `muteThisRun` is set.
  explicit SoundService(engine::Scene& scene, bool muteThisRun = false);
  ~SoundService();
  SoundService(const SoundService&) = delete;
  SoundService& operator=(const SoundService&) = delete;

  /// The stored switch: the setting "sound", absent counting as on.
  bool SoundOn() const;
  /// Stores the switch and mutes or unmutes now (a run muted from the
  /// command line is heard again once switched on).
  void SetSoundOn(bool on);
  /// Whether anything is heard now.
  bool audible() const;

  /// The pitch factor of moving things at time scale `timeScale`: 1 at
  /// normal speed, falling linearly to kSlowestClockPitch at a stopped clock.
  static float ClockPitch(float timeScale);

  /// Frame hook order in LateUpdate: after the components' LateUpdate.
  static constexpr int kHookOrder = 100;

  /// What the frame hook runs once a frame (the landing, the slide's end,
  /// the swoosh's pitch, the music's duck); public for benchmarks.
  void EveryFrame();
  /// What the dispatch observer runs for each dispatch; public for benchmarks.
  void OnDispatch(const engine::ioc::EventRecord& record);

 private:
  void OnAnimationEvent(engine::Animator& animator, const std::string& function);
  void OnParticlesPlayed(engine::ParticleSystem& system);
  /// Plays a sound of moving things: pitch x ClockPitch.
  engine::Audio::Voice PlayMoving(const char* name, engine::PlayParams params = {});
  void PlaySting(const char* name);
  CharacterView* Character();

  engine::Scene& scene_;
  engine::Audio& audio_;
  bool mutedThisRun_ = false;
  int dispatchObserver_ = 0;
  int animationObserver_ = 0;
  int particlesObserver_ = 0;
  int hookId_ = 0;

  engine::Ref<CharacterView> character_;
  bool lookForCharacter_ = true;
  ECharacterState lastState_ = ECharacterState::None;
  engine::Vec3 lastPosition_{0};
  bool havePosition_ = false;
  engine::Audio::Voice swoosh_, slide_;
  float swooshSpeedPitch_ = 1;
  double duckedUntil_ = -1;  // unscaled seconds
  bool ducked_ = false;
};
