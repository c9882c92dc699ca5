// The game's sound service.
//
// Problem: sound must follow the game's moments to the frame without the
// game's code calling it, so the bindings and every sequence stay as they
// are. Approach: the moments are all visible from outside already: a
// dispatch (win, lose, pop-ups, hints, swings), an animation event (the
// throw), an effect being played (the catch), or the character's state
// (the landing, a slide and its end). The service hangs on the engine's
// observers for the first three and looks at the character once a frame
// in LateUpdate, after every component has moved, for the rest.
//
// Assumes one player character, found by its template's name after each
// stage load; the wall and the fall are told apart by the character's
// animator, which a wall death has just been asked to play ("DeathWall").
#include "services/sound_service.h"

#include <algorithm>
#include <cmath>

#include "core/e_global.h"
#include "core/e_particles_main.h"
#include "platform/animation/animation.h"
#include "platform/particles/particles.h"
#include "platform/settings/settings.h"
#include "services/sound_bank.h"

namespace {

constexpr const char* kCharacterName = "Player_stickman";

bool IsHintShow(EGlobal key) {
  return key == EGlobal::UISwipeUpTutorialShow || key == EGlobal::UISwipeDownTutorialShow ||
         key == EGlobal::UISwipeLeftTutorialShow || key == EGlobal::UISwipeRightTutorialShow;
}

bool IsSwingStart(EGlobal key) {
  return key == EGlobal::JumpForwardCameraEnable || key == EGlobal::JumpLeftCameraEnable ||
         key == EGlobal::JumpRightCameraEnable;
}

}  // namespace

SoundService::SoundService(engine::Scene& scene, bool muteThisRun)
    : scene_(scene), audio_(scene.Module<engine::Audio>()), mutedThisRun_(muteThisRun) {
  // Made when first heard: a run on no device never makes any.
  for (engine::SoundMaker& maker : sound_bank::GameSounds()) audio_.AddLazy(std::move(maker));
  audio_.SetMuted(!audible());
  audio_.PlayMusic("music", kMusicVolume);

  dispatchObserver_ = scene.Module<engine::ioc::DispatchObservers>().Add(
      [this](const engine::ioc::EventRecord& record) { OnDispatch(record); });
  animationObserver_ = scene.Module<engine::Animators>().AddEventObserver(
      [this](engine::Animator& animator, const std::string& function) {
        OnAnimationEvent(animator, function);
      });
  particlesObserver_ = scene.Module<engine::Particles>().AddPlayObserver(
      [this](engine::ParticleSystem& system) { OnParticlesPlayed(system); });
  hookId_ = scene.AddFrameHook(
      engine::FramePhase::LateUpdate, [this] { EveryFrame(); }, kHookOrder);
}

SoundService::~SoundService() {
  scene_.RemoveFrameHook(hookId_);
  if (auto* observers = scene_.FindModule<engine::ioc::DispatchObservers>())
    observers->Remove(dispatchObserver_);
  if (auto* animators = scene_.FindModule<engine::Animators>())
    animators->RemoveEventObserver(animationObserver_);
  if (auto* particles = scene_.FindModule<engine::Particles>())
    particles->RemovePlayObserver(particlesObserver_);
  if (auto* audio = scene_.FindModule<engine::Audio>()) audio->StopMusic();
}

bool SoundService::SoundOn() const {
  const auto* settings = scene_.FindModule<engine::Settings>();
  return !settings || settings->GetInt(SOUNDKEY, 1) != 0;
}

void SoundService::SetSoundOn(bool on) {
  if (auto* settings = scene_.FindModule<engine::Settings>())
    settings->SetInt(SOUNDKEY, on ? 1 : 0);
  if (on) mutedThisRun_ = false;
  audio_.SetMuted(!audible());
}

bool SoundService::audible() const {
  return SoundOn() && !mutedThisRun_;
}

float SoundService::ClockPitch(float timeScale) {
  const float t = std::isfinite(timeScale) ? std::clamp(timeScale, 0.0f, 1.0f) : 1.0f;
  return kSlowestClockPitch + (1 - kSlowestClockPitch) * t;
}

engine::Audio::Voice SoundService::PlayMoving(const char* name, engine::PlayParams params) {
  params.pitch *= ClockPitch(scene_.time().timeScale());
  return audio_.Play(name, params);
}

void SoundService::PlaySting(const char* name) {
  audio_.Play(name);
  duckedUntil_ = scene_.time().unscaledTime() + audio_.Seconds(name);
  if (!ducked_) audio_.SetMusicVolume(kMusicDuckedVolume);
  ducked_ = true;
}

CharacterView* SoundService::Character() {
  if (!character_ && lookForCharacter_) {
    if (engine::GameObject* found = scene_.Find(kCharacterName))
      character_ = engine::Ref<CharacterView>(found->GetComponent<CharacterView>());
    if (character_) {
      lookForCharacter_ = false;
      lastState_ = character_->CharacterState();
      havePosition_ = false;
    }
  }
  return character_.Get();
}

void SoundService::OnDispatch(const engine::ioc::EventRecord& record) {
  if (record.key().type() != typeid(EGlobal)) return;
  const auto key = static_cast<EGlobal>(record.key().value());
  switch (key) {
    case EGlobal::StageLoad:
      // The stage's own swipe-up hint comes with every load.
      character_.Reset();
      lookForCharacter_ = true;
      audio_.Stop(swoosh_);
      audio_.Stop(slide_);
      audio_.Play("hint");
      return;
    case EGlobal::Win:
      PlayMoving("chest");
      PlayMoving("confetti");
      return;
    case EGlobal::Lose: {
      CharacterView* character = Character();
      const bool wall =
          character && character->animator && character->animator->IsTriggerSet("DeathWall");
      audio_.Stop(swoosh_);
      audio_.Stop(slide_);
      PlayMoving(wall ? "wall" : "fall");
      return;
    }
    case EGlobal::UIWinPopUpShow:
      PlaySting("win");
      return;
    case EGlobal::UILosePopUpShow:
      PlaySting("lose");
      return;
    case EGlobal::UIWinPopUpHide:
    case EGlobal::UILosePopUpHide:
      audio_.Play("button");
      return;
    default:
      break;
  }
  if (IsHintShow(key)) {
    audio_.Play("hint");
  } else if (IsSwingStart(key)) {
    audio_.Stop(swoosh_);
    swooshSpeedPitch_ = 1;
    swoosh_ = PlayMoving("swoosh");
  }
}

void SoundService::OnAnimationEvent(engine::Animator& animator, const std::string& function) {
  if (function != "OnWhip") return;
  CharacterView* character = animator.gameObject().GetComponent<CharacterView>();
  if (!character) return;
  float pan = 0;
  if (character->selfRopeWrapDirection == ERopeWrapDirection::Left) pan = -kWhipPan;
  if (character->selfRopeWrapDirection == ERopeWrapDirection::Right) pan = kWhipPan;
  PlayMoving("crack", {.volume = 1, .pitch = 1, .pan = pan});
}

void SoundService::OnParticlesPlayed(engine::ParticleSystem& system) {
  // The player controller's "not now" puff over the character's head.
  if (system.gameObject().name() == "NotNow") {
    audio_.Play("notnow");
    return;
  }
  if (system.gameObject().name() != "Hit_FX") return;
  // A throw that hits swings; a miss's flash in the air is no catch.
  CharacterView* character = Character();
  if (character && character->CharacterState() == ECharacterState::Jump) PlayMoving("catch");
}

void SoundService::EveryFrame() {
  if (ducked_ && scene_.time().unscaledTime() >= duckedUntil_) {
    audio_.SetMusicVolume(kMusicVolume);
    ducked_ = false;
  }
  CharacterView* character = Character();
  if (!character) return;
  const ECharacterState state = character->CharacterState();
  if (lastState_ == ECharacterState::Jump && state == ECharacterState::Run) PlayMoving("land");
  if (state == ECharacterState::Slide && lastState_ != ECharacterState::Slide) {
    audio_.Stop(slide_);
    slide_ = PlayMoving("slide");
  }
  if (state != ECharacterState::Slide && audio_.IsPlaying(slide_)) audio_.Stop(slide_);
  lastState_ = state;

  const float clock = ClockPitch(scene_.time().timeScale());
  const engine::Vec3 position = character->transform().position();
  const float dt = scene_.time().deltaTime();
  if (audio_.IsPlaying(swoosh_)) {
    if (havePosition_ && dt > 0) {
      const float speed = glm::length(position - lastPosition_) / dt;
      swooshSpeedPitch_ =
          std::clamp(speed / kSwingReferenceSpeed, kSwooshPitchMin, kSwooshPitchMax);
    }
    audio_.SetPitch(swoosh_, swooshSpeedPitch_ * clock);
  }
  if (audio_.IsPlaying(slide_)) audio_.SetPitch(slide_, clock);
  lastPosition_ = position;
  havePosition_ = true;
}
