// A trigger volume that switches the player's swipes: the first time the
// player's body (one carrying a PlayerControllerView) enters it, it
// dispatches every key of `inputs`, in list order and without payload, then
// switches its collider off so it fires once. Other bodies are ignored.
//
// The keys only switch swipes on, so a tutorial step that allows one swipe
// lists PlayerInputDisable and then that swipe's enable; a later trigger
// with PlayerInputEnable gives all four back.
#pragma once

#include <vector>

#include "core/e_input.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class TutorialSetInputTrigger : public engine::Component {
 public:
  /// Set in the template.
  std::vector<EInput> inputs;
  /// Its own trigger collider, taken from its object on the first frame.
  engine::Ref<engine::Collider> coll;

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};
