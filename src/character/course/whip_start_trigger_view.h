// The volume before a gap in which a whip can hit: while a character is
// inside, it holds the whip target `ropePointToMove` and the direction the
// player must swipe, `ropeWrapDirection`. Entering sets both, in any state.
// Leaving clears the target unless the character is already jumping (its
// pending throw still needs it); the direction stays as it was. The volume's
// length along the run is the player's reaction window.
//
// The cue: while the character in the volume holds its target and can still
// throw (running, or between a miss and the next throw), the anchor's `cue`
// part pulses: its own meshes swell and their glow flares towards white, so
// a window without a hint still shows. It pulses on real time, so it shows in slow motion too,
// and comes back to exactly how it was drawn when the window closes.
#pragma once

#include <vector>

#include "character/e_rope_wrap_direction.h"

class CharacterView;
#include "core/base_view.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

class WhipStartTriggerView : public BaseView {
 public:
  /// Set in the level: the whip target. Child 0 is where the rope's end goes
  /// first, children 1 to n-1 the wrap path round the anchor (n >= 2).
  engine::Ref<engine::Transform> ropePointToMove;
  /// Set in the level: Up, Left or Right (the directions a swipe whips in).
  ERopeWrapDirection ropeWrapDirection = ERopeWrapDirection::None;
  /// Set in the anchor (optional): the part that pulses while a throw can
  /// hit (its node and the MeshRenderers on and under it).
  engine::Ref<engine::Transform> cue;

  /// Pulses a second, and how far a pulse swells the cue (fraction of its
  /// size) and adds to its glow (of white), at the pulse's peak.
  static constexpr float kCuePulsesPerSecond = 2.5f;
  static constexpr float kCueSwell = 0.6f;
  static constexpr float kCueGlow = 0.5f;

  void OnRegister() override;
  void OnRemove() override;
  /// Whether the cue shows now.
  bool cueLit() const { return cueLit_; }

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void Update() override;

 private:
  struct CuePart {
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Color emission;  // as the anchor draws it
  };
  void ShowCue(bool lit);

  engine::Ref<CharacterView> visitor_;  // the last character that came in
  std::vector<CuePart> cueParts_;
  engine::Vec3 cueScale_{1};
  bool cueLit_ = false;
};
