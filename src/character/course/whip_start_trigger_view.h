// The volume before a gap in which a whip can hit: while a character is
// inside, it holds the whip target `ropePointToMove` and the direction the
// player must swipe, `ropeWrapDirection`. Entering sets both, in any state.
// Leaving clears the target unless the character is already jumping (its
// pending throw still needs it); the direction stays as it was. The volume's
// length along the run is the player's reaction window.
#pragma once

#include "character/e_rope_wrap_direction.h"
#include "core/base_view.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class WhipStartTriggerView : public BaseView {
 public:
  /// Set in the level: the whip target. Child 0 is where the rope's end goes
  /// first, children 1 to n-1 the wrap path round the anchor (n >= 2).
  engine::Ref<engine::Transform> ropePointToMove;
  /// Set in the level: Up, Left or Right (the directions a swipe whips in).
  ERopeWrapDirection ropeWrapDirection = ERopeWrapDirection::None;

  void OnRegister() override;
  void OnRemove() override {}

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
};
