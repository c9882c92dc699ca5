// The character's state machine.
//
// Problem: one object that the controller, the course volumes, the finish
// and death volumes and the whip clip's events all act on, each through a
// small operation, with the rope coiled and uncoiled around the throws.
// Approach: every operation is a direct, synchronous change of
// `characterState` plus its side effects (animator triggers, collider
// shape, emitters, the rope); the two waits (stand up, coil the rope) are
// routines hosted by this view, so they stop with the object. Assumes the
// template gives a Rigidbody, a CapsuleCollider, a MoveComponent and an
// Animator on the root; InitRope has run before the game starts (the stage
// load makes the rope right after the character).
#include "character/character_view.h"

#include <stdexcept>
#include <string>

#include "character/config_character.h"
#include "character/move_component.h"
#include "character/rope/cord_rope_view.h"
#include "core/e_global.h"
#include "core/ivfx_service.h"
#include "platform/log/engine_assert.h"

void CharacterView::OnRegister() {
  rb = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
  capsuleCollider = engine::Ref<engine::CapsuleCollider>(GetComponent<engine::CapsuleCollider>());
  characterState = ECharacterState::Idle;
  ropeWrapDirection = ERopeWrapDirection::None;
  selfRopeWrapDirection = ERopeWrapDirection::None;
  SlideParticleDisable();
  SwingParticlesDisable();
  listeners.Add(*dispatcher, EGlobal::Start, this, &CharacterView::OnStart);
}

void CharacterView::Init(const ConfigCharacter& config) {
  if (!rb)
    throw std::logic_error("CharacterView on '" + gameObject().name() + "' has no Rigidbody");
  if (!moveComponent) moveComponent = engine::Ref<MoveComponent>(GetComponent<MoveComponent>());
  if (!moveComponent)
    throw std::logic_error("CharacterView on '" + gameObject().name() + "' has no MoveComponent");
  maxSpeed = config.MaxSpeed();
  slideDelay = config.SlideDelay();
  rb->SetMass(config.Mass());
  animSpeed = maxSpeed / animatorSpeedKoefitient;
  moveComponent->Init(maxSpeed, rb->mass());
  if (animator) animator->SetSpeed(animSpeed);
  moveComponent->SetEnabled(false);
}

void CharacterView::OnStart() {
  if (HasFinished()) return;  // a start after the result (a fall before the first swipe)
  if (moveComponent) moveComponent->SetEnabled(true);
  SetTrigger("Run");
  characterState = ECharacterState::Run;
  Whip(ERopeWrapDirection::Up);
  if (dispatcher) dispatcher->Dispatch(EGlobal::SecondaryCamerasDisable);
}

void CharacterView::InitRope(CordRopeView& rope) {
  ropeView = engine::Ref<CordRopeView>(rope);
  closePositionRigidboies.clear();
  if (engine::Transform* holder = rope.ClosePositionHolder()) {
    for (engine::Transform* child : holder->children()) {
      closePositionRigidboies.emplace_back(child->gameObject().GetComponent<engine::Rigidbody>());
    }
  }
  CloseRope();
}

void CharacterView::InitController(Action onWhip, Action onSlide, Action onLand,
                                   Action onSlideCamera) {
  onWhipAction = std::move(onWhip);
  onSlideAction = std::move(onSlide);
  onLandAction = std::move(onLand);
  onSlideCameraAction = std::move(onSlideCamera);
}

void CharacterView::Whip(ERopeWrapDirection direction) {
  if (characterState != ECharacterState::Run) return;
  if (ropeCloseCoroutine) {
    // The rope is still out from the last miss: throw it again as it is.
    scene().Module<engine::Routines>().Stop(ropeCloseCoroutine);
    ropeCloseCoroutine = {};
  } else {
    OpenRope();
  }
  SetTrigger("Whip");
  selfRopeWrapDirection = direction;
  if (ropePointToMove && direction == ropeWrapDirection) {
    characterState = ECharacterState::Jump;
    swingTarget = ropePointToMove;
  } else {
    characterState = ECharacterState::Whip;
    SetTrigger("Run");
  }
}

void CharacterView::OnWhip() {
  CordRopeView& rope = RequireRope("OnWhip");
  if (characterState == ECharacterState::Jump) {
    rope.OnWhip(ropePointToMove.Get());
    ropeWrapDirection = ERopeWrapDirection::None;
    selfRopeWrapDirection = ERopeWrapDirection::None;
    SetTrigger("JumpLower");
  } else {
    const engine::Vec3* missPoint = nullptr;
    switch (selfRopeWrapDirection) {
      case ERopeWrapDirection::Right:
        missPoint = &wrongRightPosition;
        break;
      case ERopeWrapDirection::Left:
        missPoint = &wrongLeftPosition;
        break;
      case ERopeWrapDirection::Up:
        missPoint = &wrongUpPosition;
        break;
      default:
        break;  // no direction of its own: nothing is thrown
    }
    if (missPoint) rope.OnWhipWrong(transform().TransformPoint(*missPoint));
    ropeCloseCoroutine = StartRoutine(WaitForRope(kMissRopeCloseSeconds));
  }
  Invoke(onWhipAction);
}

void CharacterView::WhipEnd() {
  if (characterState == ECharacterState::Whip) characterState = ECharacterState::Run;
}

void CharacterView::Jump() {
  SetTrigger("Jump");
  SwingParticlesEnable();
}

void CharacterView::JumpEnd() {
  RequireRope("JumpEnd").OnWhipRelease();
  // The swing's own target is spent; one offered by a volume entered during
  // the swing, which the character is still inside, stands.
  if (ropePointToMove == swingTarget) ropePointToMove.Reset();
  swingTarget.Reset();
  // A character that died or danced on the way keeps its result: no running
  // animation, no Run state.
  if (!HasFinished()) {
    SetTrigger("JumpEnd");
    characterState = ECharacterState::Run;
  }
  // Recorded, so that a throw within the wait keeps the rope out instead of
  // having it coiled in mid-flight.
  scene().Module<engine::Routines>().Stop(ropeCloseCoroutine);
  ropeCloseCoroutine = StartRoutine(WaitForRope(kLandRopeCloseSeconds));
  SwingParticlesDisable();
  Invoke(onLandAction);
}

void CharacterView::Slide() {
  if (characterState != ECharacterState::Run) return;
  if (capsuleCollider) {
    capsuleCollider->SetHeight(kSlideHeight);
    capsuleCollider->SetCenter(engine::Vec3(0, kSlideCenterY, 0));
  }
  SetTrigger("Slide");
  characterState = ECharacterState::Slide;
  ParticlesEmmisionEnable(slideParticles);
  if (canStand) {
    StartRoutine(WaitForStand(slideDelay));
  } else {
    Invoke(onSlideCameraAction);
  }
  Invoke(onSlideAction);
}

void CharacterView::Run() {
  if (characterState == ECharacterState::Run || HasFinished()) return;
  ParticlesEmmisionDisable(slideParticles);
  if (capsuleCollider) {
    capsuleCollider->SetHeight(kRunHeight);
    capsuleCollider->SetCenter(engine::Vec3(0, kRunCenterY, 0));
  }
  characterState = ECharacterState::Run;
  SetTrigger("Run");
}

void CharacterView::SetCanStand() {
  canStand = true;
}

void CharacterView::SetCantStand() {
  canStand = false;
}

void CharacterView::SetRopeEndWayGameObject(engine::Transform* target) {
  ropePointToMove = engine::Ref<engine::Transform>(target);
}

void CharacterView::SetRopeWrapDirection(ERopeWrapDirection direction) {
  ropeWrapDirection = direction;
}

void CharacterView::SetState(ECharacterState state) {
  characterState = state;
}

void CharacterView::WallDeath() {
  SetTrigger("DeathWall");
  characterState = ECharacterState::Dead;
  if (rb) rb->SetVelocity(engine::Vec3(0));
  if (moveComponent) moveComponent->SetEnabled(false);
  if (vfxService) {
    const engine::Transform& self = transform();
    const engine::Vec3 at = self.position() + kWallDeathEffectUp * engine::axis::kUp -
                            engine::SafeNormalize(self.forward());
    vfxService->CreateParticle(EParticlesMain::Death_poof_FX, at, self.rotation(),
                               engine::Vec3(kDeathEffectScale));
  }
}

void CharacterView::FallDeath() {
  if (vfxService) {
    const engine::Transform& self = transform();
    vfxService->CreateParticle(EParticlesMain::Death_poof_FX,
                               self.position() + kFallDeathEffectUp * engine::axis::kUp,
                               self.rotation(), engine::Vec3(kDeathEffectScale));
  }
  characterState = ECharacterState::Dead;
  if (moveComponent) moveComponent->SetEnabled(false);
  // The velocity is left alone: the body goes on falling.
}

void CharacterView::Dance() {
  SetTrigger("Dance");
  characterState = ECharacterState::Dance;
  if (moveComponent) moveComponent->SetEnabled(false);
  if (animator) animator->SetSpeed(1);
}

void CharacterView::OpenRope() {
  CordRopeView& rope = RequireRope("OpenRope");
  if (engine::Transform* holder = rope.ClosePositionHolder())
    holder->SetParent(&rope.transform(), true);
  for (const auto& body : closePositionRigidboies) {
    if (body) body->SetKinematic(false);
  }
}

void CharacterView::CloseRope() {
  CordRopeView& rope = RequireRope("CloseRope");
  if (engine::Transform* holder = rope.ClosePositionHolder())
    holder->SetParent(ropeAttachmentTransform.Get(), true);
  for (const auto& body : closePositionRigidboies) {
    if (body) body->SetKinematic(true);
  }
  if (!closeWhipPositions) return;
  const engine::Transform& spots = closeWhipPositions->transform();
  for (int i = 0; i < spots.childCount(); ++i) {
    if (i >= static_cast<int>(closePositionRigidboies.size())) {
      throw std::out_of_range(
          "CharacterView.CloseRope on '" + gameObject().name() +
          "': " + std::to_string(spots.childCount()) + " close-whip spots but only " +
          std::to_string(closePositionRigidboies.size()) + " close positions on the rope");
    }
    const engine::Transform* spot = spots.GetChild(i);
    if (engine::Rigidbody* body = closePositionRigidboies[i].Get())
      body->transform().SetPositionAndRotation(spot->position(), spot->rotation());
  }
}

void CharacterView::SlideParticleEnable() {
  ParticlesEmmisionEnable(slideParticles);
}

void CharacterView::SlideParticleDisable() {
  ParticlesEmmisionDisable(slideParticles);
}

void CharacterView::SwingParticlesEnable() {
  for (const auto& trail : swingParticles) {
    if (trail) trail->SetEmitting(true);
  }
}

void CharacterView::SwingParticlesDisable() {
  for (const auto& trail : swingParticles) {
    if (trail) trail->SetEmitting(false);
  }
}

void CharacterView::ParticlesEmmisionEnable(
    const std::vector<engine::Ref<engine::ParticleSystem>>& list) {
  for (const auto& particles : list) {
    if (particles) particles->SetEmissionEnabled(true);
  }
}

void CharacterView::ParticlesEmmisionDisable(
    const std::vector<engine::Ref<engine::ParticleSystem>>& list) {
  for (const auto& particles : list) {
    if (particles) particles->SetEmissionEnabled(false);
  }
}

engine::Routine CharacterView::WaitForStand(float seconds) {
  engine::Ref<CharacterView> self(this);
  return engine::Routine().Wait(seconds).Then([self] {
    if (self && self->canStand && self->characterState == ECharacterState::Slide) self->Run();
  });
}

engine::Routine CharacterView::WaitForRope(float seconds) {
  engine::Ref<CharacterView> self(this);
  return engine::Routine().Wait(seconds).Then([self] {
    if (!self) return;
    self->CloseRope();
    self->ropeCloseCoroutine = {};
  });
}

CordRopeView& CharacterView::RequireRope(const char* operation) const {
  CordRopeView* rope = ropeView.Get();
  LL_ASSERT(rope, std::string("CharacterView.") + operation + " on '" + gameObject().name() +
                      "': no rope (InitRope has not run)");
  return *rope;
}

void CharacterView::SetTrigger(const char* trigger) {
  if (animator) animator->SetTrigger(trigger);
}

engine::RoutineHandle CharacterView::StartRoutine(engine::Routine routine) {
  return scene().Module<engine::Routines>().Start(*this, std::move(routine));
}

void CharacterView::Invoke(const Action& action) {
  if (action) action();
}
