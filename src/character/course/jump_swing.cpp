// Boarding and landing for the jump volumes.
//
// Problem: three volumes swing the character on a pivot and put it back on
// a platform; they differ only in the pivot's turn, the times and the
// landing speed, so the hand-over in and out of the swing lives here once.
//
// Approach: boarding re-parents the character under the pivot with its
// world pose kept, so the pivot's rotation alone moves it along the arc (a
// kinematic body follows its transform and still meets trigger volumes).
// Landing undoes that and snaps the character sideways in the platform's
// frame, which keeps its height and its distance along the platform.
//
// Assumes the landing platform's frame has x across the platform and z
// along it (any scale; rotation and scale are undone exactly by the
// platform's own inverse transform).
#include "character/course/jump_swing.h"

#include <string>

#include "character/move_component.h"
#include "core/e_global.h"
#include "core/player_mark_view.h"
#include "platform/tween/tween.h"

namespace jump_swing {

CharacterView* CharacterOf(const engine::Collider& other) {
  return other.gameObject().GetComponent<CharacterView>();
}

std::optional<SwingRider> Board(engine::Component& volume, const engine::Collider& other,
                                const engine::Ref<engine::Transform>& pivot) {
  CharacterView* character = CharacterOf(other);
  if (!character || character->CharacterState() != ECharacterState::Jump) return std::nullopt;
  engine::Collider* own = volume.GetComponent<engine::Collider>();
  // A report gathered before the volume went off may still arrive.
  if (own && !own->enabled()) return std::nullopt;
  if (!pivot) {
    volume.scene().log().Error("jump volume '" + volume.gameObject().name() +
                               "' has no rotationPoint: the jumping character passes it");
    return std::nullopt;
  }
  if (own) own->SetEnabled(false);

  SwingRider rider;
  rider.character = character;
  rider.hadController = other.gameObject().GetComponent<PlayerMarkView>() != nullptr;
  rider.animSpeed = character->AnimSpeed();
  if (engine::Rigidbody* body = character->RB()) body->SetKinematic(true);
  rider.formerParent = character->transform().parent();
  if (auto* drive = character->GetComponent<MoveComponent>()) drive->SetEnabled(false);
  character->transform().SetParent(pivot.Get(), true);
  return rider;
}

engine::Vec3 OntoCentreLine(const engine::Transform& landingPlatform, engine::Vec3 worldPoint) {
  engine::Vec3 local = landingPlatform.InverseTransformPoint(worldPoint);
  return landingPlatform.TransformPoint(engine::Vec3(0, local.y, local.z));
}

bool Land(const SwingRider& rider, const engine::Ref<engine::Transform>& landingPlatform,
          float speed) {
  CharacterView* character = rider.character.Get();
  if (!character) return false;
  engine::Transform& body = character->transform();
  body.SetParent(rider.formerParent.Get(), true);
  if (landingPlatform) {
    body.SetPosition(OntoCentreLine(*landingPlatform, body.position()));
  }
  if (engine::Rigidbody* rb = character->RB()) {
    rb->SetKinematic(false);
    // A character stopped by a wall or the finish on the way is not thrown on.
    if (!character->HasFinished()) rb->SetVelocity(body.forward() * speed);
  }
  return true;
}

void Finish(const SwingRider& rider,
            const engine::ioc::Injected<engine::ioc::Dispatcher>& dispatcher) {
  CharacterView* character = rider.character.Get();
  if (!character) return;
  character->JumpEnd();
  // A wall or the finish met on the way is final: the drive stays off.
  if (character->HasFinished()) return;
  if (auto* drive = character->GetComponent<MoveComponent>()) drive->SetEnabled(true);
  if (rider.hadController && dispatcher) dispatcher->Dispatch(EGlobal::SecondaryCamerasDisable);
}

void StartTurn(BaseView& volume, const engine::Collider& other,
               const engine::Ref<engine::Transform>& pivot,
               const engine::Ref<engine::Transform>& landingPlatform, float yawDegrees,
               EGlobal cameraEvent) {
  std::optional<SwingRider> boarded = Board(volume, other, pivot);
  if (!boarded) return;
  const SwingRider rider = *boarded;
  engine::Transform& body = rider.character->transform();
  const float y0 = body.position().y;
  auto events = volume.dispatcher;
  if (rider.hadController && events) events->Dispatch(cameraEvent);

  auto& tweens = volume.scene().Module<engine::Tweens>();
  engine::GameObject& link = rider.character->gameObject();
  const float dipSeconds = kTurnDipSeconds / rider.animSpeed;
  // One sequence, so the rise starts exactly where the dip ends and both
  // finish with the pivot's turn.
  engine::Sequence heights = tweens.Sequence();
  heights.Append(tweens.MoveY(body, y0 - kTurnDip, dipSeconds).SetEase(engine::Ease::Linear))
      .Append(tweens.MoveY(body, y0 + kTurnRise, dipSeconds).SetEase(engine::Ease::InExpo))
      .SetLink(link);
  tweens.LocalRotate(*pivot, engine::Vec3(0, yawDegrees, 0), kTurnSeconds / rider.animSpeed)
      .SetEase(engine::Ease::Linear)
      .SetLink(link)
      .OnComplete([rider, landingPlatform, events] {
        if (!Land(rider, landingPlatform, kTurnLandingSpeed)) return;
        Finish(rider, events);
      });
}

void CheckFields(engine::Component& volume, const char* viewName,
                 const engine::Ref<engine::Transform>& rotationPoint,
                 const engine::Ref<engine::Transform>& landingPlatform) {
  const std::string where = std::string(viewName) + " on '" + volume.gameObject().name() + "'";
  if (!rotationPoint) volume.scene().log().Error(where + " has no rotationPoint");
  if (!landingPlatform) volume.scene().log().Error(where + " has no landingPlatform");
}

}  // namespace jump_swing
