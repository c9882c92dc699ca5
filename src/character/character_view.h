// The stick figure the player steers: its state machine and every action
// the rest of the game asks of it. One per stage, on the root of
// "Prefabs/Characters/Player_stickman".
//
// Who calls what:
//   CharacterLoadCommand      Init(config) once the object exists
//   CordRopeCreateCommand     InitRope(rope): takes the whip rope, coils it
//   the player controller     InitController(...), Whip(Up/Left/Right), Slide()
//   EGlobal::Start            OnStart(): drive on, "Run", the opening Whip(Up)
//   the whip clip's events    OnWhip() at the throw, WhipEnd() at the clip's end
//   whip-start volumes        SetRopeEndWayGameObject(target), SetRopeWrapDirection(d)
//   jump-start volumes        Jump() (animation and swing trails; no state change)
//   jump volumes              JumpEnd() at the end of a swing; they also switch
//                             `moveComponent` and the kinematic flag of `rb`
//   slide volumes             SetCanStand(), SetCantStand(), Run()
//   wall sliders              WallDeath();  death volumes FallDeath();  finish Dance()
//
// States (ECharacterState): Idle at registration; Whip(d) and Slide() act only
// in Run. A whip while a whip target is set and d equals the required
// direction is a hit (Jump); any other whip is a miss (Whip, back to Run at
// WhipEnd). OnWhip in Jump throws the rope's end at the target; otherwise it
// throws it at the miss point of the swiped direction and coils the rope
// 0.4 s later unless a new whip reuses the open rope. JumpEnd releases the
// rope, returns to Run and coils the rope 0.2 s later (a whip in between
// keeps it out, as after a miss); it spends the swing's own target but keeps
// one offered by a volume entered during the swing. Dead and Dance end the
// level: nothing, a landing included, brings such a character back. Every wait is in seconds of
// game time, hosted by this view, and stops with its object.
//
// Operations that need the rope (Whip, OnWhip, JumpEnd, OpenRope,
// CloseRope) fail the engine's assert (LL_ASSERT: by default a
// std::logic_error) before InitRope has run; CloseRope
// throws after placing what it can when `closeWhipPositions` has more
// children than the rope has close positions. The throw ends the dispatch
// or callback that called it (the engine logs it).
//
// Animator triggers used: "Run", "Whip", "Slide", "Jump", "JumpEnd",
// "JumpLower", "DeathWall", "Dance".
#pragma once

#include <functional>
#include <vector>

#include "character/e_character_state.h"
#include "character/e_rope_wrap_direction.h"
#include "core/base_view.h"
#include "platform/animation/animation.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

class ConfigCharacter;
class CordRopeView;
class MoveComponent;

class CharacterView : public BaseView {
 public:
  using Action = std::function<void()>;

  /// Divides the running speed into the animation speed: 9 units/s plays at 1.
  static constexpr float kAnimatorSpeedKoefitient = 9.0f;
  /// Rope-close wait after a missed throw, seconds of game time.
  static constexpr float kMissRopeCloseSeconds = 0.4f;
  /// Rope-close wait after a landing, seconds of game time.
  static constexpr float kLandRopeCloseSeconds = 0.2f;
  /// Capsule while running / sliding: height and centre height, units.
  static constexpr float kRunHeight = 3.5f, kRunCenterY = 1.76f;
  static constexpr float kSlideHeight = 1.0f, kSlideCenterY = 0.5f;
  /// Death effect: height above the character (units) and scale.
  static constexpr float kWallDeathEffectUp = 5.0f, kFallDeathEffectUp = 8.0f;
  static constexpr float kDeathEffectScale = 2.0f;

  // ---- fields (template: set in Player_stickman and never written by code) ----
  engine::Ref<engine::Animator> animator;              // template
  engine::Ref<engine::GameObject> closeWhipPositions;  // template: spots of the coil
  std::vector<engine::Ref<engine::Rigidbody>> closePositionRigidboies;  // InitRope
  float slideDelay = 0.5f;                                              // Init, seconds
  engine::Ref<engine::Rigidbody> rb;                                    // registration
  engine::Ref<CordRopeView> ropeView;                                   // InitRope
  engine::Ref<engine::Transform> ropePointToMove;  // whip target of the current whip-start volume
  engine::Ref<engine::CapsuleCollider> capsuleCollider;  // registration
  engine::Ref<MoveComponent> moveComponent;              // Init
  ECharacterState characterState = ECharacterState::Idle;
  ERopeWrapDirection ropeWrapDirection = ERopeWrapDirection::None;      // the target's demand
  ERopeWrapDirection selfRopeWrapDirection = ERopeWrapDirection::None;  // the last whip
  engine::Vec3 wrongUpPosition{0};     // template: miss points, the character's local space
  engine::Vec3 wrongLeftPosition{0};   // template
  engine::Vec3 wrongRightPosition{0};  // template
  bool canStand = true;
  engine::Ref<engine::Transform> ropeAttachmentTransform;  // template: the hand
  engine::Ref<engine::Transform> cameraStarPosition;       // template
  float maxSpeed = 0;                                      // Init, units/s
  float animatorSpeedKoefitient = kAnimatorSpeedKoefitient;
  float animSpeed = 0;                                                    // Init: maxSpeed / 9
  Action onWhipAction, onSlideAction, onLandAction, onSlideCameraAction;  // InitController
  std::vector<engine::Ref<engine::ParticleSystem>> slideParticles;        // template: dust
  std::vector<engine::Ref<engine::TrailRenderer>> swingParticles;         // template: trails
  /// The pending rope close that a new whip may cancel; empty when none.
  engine::RoutineHandle ropeCloseCoroutine;
  /// The target of the swing under way (set by a hit, spent at JumpEnd).
  engine::Ref<engine::Transform> swingTarget;

  // ---- read-only properties ----
  engine::Rigidbody* RB() const { return rb.Get(); }
  ECharacterState CharacterState() const { return characterState; }
  engine::Transform* RopeAttachmentTransform() const { return ropeAttachmentTransform.Get(); }
  engine::Transform* CameraStarPosition() const { return cameraStarPosition.Get(); }
  float MaxSpeed() const { return maxSpeed; }
  float AnimSpeed() const { return animSpeed; }
  /// Dead or dancing: the stage has its result and nothing may undo it.
  bool HasFinished() const {
    return characterState == ECharacterState::Dead || characterState == ECharacterState::Dance;
  }

  // ---- lifecycle ----
  void OnRegister() override;
  void OnRemove() override {}

  // ---- operations ----
  /// Copies the configuration, sets the body's mass, the drive and the
  /// animation speed (maxSpeed / 9); leaves the drive off.
  void Init(const ConfigCharacter& config);
  /// EGlobal::Start: drive on, "Run", state Run, Whip(Up), SecondaryCamerasDisable;
  /// nothing for a character that has finished (dead or dancing).
  void OnStart();
  /// Takes the rope, collects its close positions and coils it at the hand.
  void InitRope(CordRopeView& rope);
  /// The controller's hooks; an empty one is skipped.
  void InitController(Action onWhip, Action onSlide, Action onLand, Action onSlideCamera);
  void Whip(ERopeWrapDirection direction);
  void Slide();
  void OnWhip();
  void WhipEnd();
  void Jump();
  void JumpEnd();
  /// Back to running with the tall collider, from any state but Run, Dead and Dance.
  void Run();
  void SetCanStand();
  void SetCantStand();
  /// The whip target offered by a whip-start volume; nullptr clears it.
  void SetRopeEndWayGameObject(engine::Transform* target);
  void SetRopeWrapDirection(ERopeWrapDirection direction);
  void SetState(ECharacterState state);
  void WallDeath();
  void FallDeath();
  void Dance();
  /// Frees the coil: the close-position holder goes back to the rope, its bodies dynamic.
  void OpenRope();
  /// Coils the rope at the hand: the holder under the hand, its bodies kinematic
  /// on the spots of `closeWhipPositions`.
  void CloseRope();
  void SlideParticleEnable();
  void SlideParticleDisable();
  void SwingParticlesEnable();
  void SwingParticlesDisable();
  void ParticlesEmmisionEnable(const std::vector<engine::Ref<engine::ParticleSystem>>& list);
  void ParticlesEmmisionDisable(const std::vector<engine::Ref<engine::ParticleSystem>>& list);
  /// The stand-up wait: after `seconds`, Run() if canStand and still sliding.
  engine::Routine WaitForStand(float seconds);
  /// The rope-close wait: after `seconds`, CloseRope() and no pending close.
  engine::Routine WaitForRope(float seconds);

 private:
  CordRopeView& RequireRope(const char* operation) const;
  void SetTrigger(const char* trigger);
  engine::RoutineHandle StartRoutine(engine::Routine routine);
  static void Invoke(const Action& action);
};
