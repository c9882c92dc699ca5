// A solid obstacle that kills on touch: every time a character starts
// touching it (a solid contact, not a trigger) the character dies against
// the wall, whatever its state, and for the player's character
// EGlobal::Lose goes out. Sits on the object of the obstacle's collider
// (the low beam of a slide tunnel, a wall).
#pragma once

#include "core/base_view.h"
#include "platform/physics/physics.h"

class WallSliderView : public BaseView {
 public:
  void OnRegister() override {}
  void OnRemove() override {}

 protected:
  void OnCollisionEnter(const engine::Collision& collision) override;
};
