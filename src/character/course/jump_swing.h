// What the three jump volumes share: hanging a jumping character on a pivot
// and putting it back on the course when the swing is over.
//
// A swing takes the character out of the physics run for its length: the
// body is kinematic, the forward drive is off and the character is a child
// of the pivot, so turning the pivot carries it along the arc. Landing gives
// it back to its former parent, moves it sideways onto the landing
// platform's centre line and makes the body dynamic again.
//
// The rider keeps checked handles only: a character destroyed mid-swing (a
// restart) is seen as gone and left alone by whoever holds the rider.
#pragma once

#include <optional>

#include "character/character_view.h"
#include "core/e_global.h"
#include "platform/ioc/ioc.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

/// One character on one swing, from boarding to landing.
struct SwingRider {
  engine::Ref<CharacterView> character;
  /// The node the character hung under before the swing (the world, usually).
  engine::Ref<engine::Transform> formerParent;
  /// The character was the player's when it boarded: camera events are due.
  bool hadController = false;
  /// Its animation speed at boarding: every swing time is divided by it.
  float animSpeed = 1;
};

namespace jump_swing {

/// Quarter-turn numbers shared by the left and right volumes.
inline constexpr float kTurnSeconds = 1.5f;        // pivot turn at animSpeed 1, s
inline constexpr float kTurnDipSeconds = 0.75f;    // each height move at animSpeed 1, s
inline constexpr float kTurnDip = 3.0f;            // drop below the entry height, units
inline constexpr float kTurnRise = 2.0f;           // final height above the entry, units
inline constexpr float kTurnLandingSpeed = 10.0f;  // along the new forward, units/s

/// The character on the object of `other`, if that object carries one.
CharacterView* CharacterOf(const engine::Collider& other);

/// Steps 1 to 4 of every jump volume: nothing (nullopt) unless the character
/// of `other` is in Jump and the volume is armed; otherwise the volume's own
/// collider goes off for good, the body turns kinematic, the drive stops and
/// the character hangs under `pivot` with its world pose kept.
/// `volume` is the jump view, named in the log when it cannot swing.
std::optional<SwingRider> Board(engine::Component& volume, const engine::Collider& other,
                                const engine::Ref<engine::Transform>& pivot);

/// Landing steps 1 to 3: back under the former parent (world pose kept), onto
/// the centre line of `landingPlatform` (local x = 0; its local y and z are
/// kept), body dynamic with velocity forward * `speed` (units/s). A missing
/// platform skips the sideways move. False when the character is gone.
bool Land(const SwingRider& rider, const engine::Ref<engine::Transform>& landingPlatform,
          float speed);

/// The end of every swing: JumpEnd, drive on, and the secondary shots off
/// when the character boarded as the player's.
void Finish(const SwingRider& rider,
            const engine::ioc::Injected<engine::ioc::Dispatcher>& dispatcher);

/// The whole quarter turn of the left and right volumes: board, then turn
/// `pivot` to local Euler (0, `yawDegrees`, 0) in 1.5 / animSpeed s (linear)
/// while the height goes to y0 - 3 (linear) and then y0 + 2 (exponential
/// ease-in) in 0.75 / animSpeed s each; land at 10 units/s and finish at
/// once. `cameraEvent` goes out at boarding for the player's character.
void StartTurn(BaseView& volume, const engine::Collider& other,
               const engine::Ref<engine::Transform>& pivot,
               const engine::Ref<engine::Transform>& landingPlatform, float yawDegrees,
               EGlobal cameraEvent);

/// The point of `landingPlatform`'s centre line level with `worldPoint`: the
/// platform-frame point (0, y, z) of the platform-frame (x, y, z).
engine::Vec3 OntoCentreLine(const engine::Transform& landingPlatform, engine::Vec3 worldPoint);

/// Errors naming the view's object when a jump view lacks its pivot or
/// landing platform; called at registration, so a broken level says so at load.
void CheckFields(engine::Component& volume, const char* viewName,
                 const engine::Ref<engine::Transform>& rotationPoint,
                 const engine::Ref<engine::Transform>& landingPlatform);

}  // namespace jump_swing
