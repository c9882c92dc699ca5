/*
 * Offers a whip target to characters passing through and pulses a cue while that offer can be
 * used. OnRegister checks the level's fields and records the cue's resting look, entry hands over
 * target and direction, and exit withdraws the target if it is still this volume's. Update reads
 * the character's own target and state each frame, so the cue follows them without being told.
 */
#include "character/course/whip_start_trigger_view.h"

#include <cmath>
#include <string>

#include "character/character_view.h"

void WhipStartTriggerView::OnRegister() {
  // A volume that offers no target, or a direction no swipe can give, can
  // never be hit: bad content, said once at load.
  const std::string where = "WhipStartTriggerView on '" + gameObject().name() + "'";
  if (!ropePointToMove) {
    scene().log().Error(where + " has no ropePointToMove");
  } else if (ropePointToMove->childCount() < 2) {
    scene().log().Error(where + ": its whip target '" + ropePointToMove->gameObject().name() +
                        "' needs at least two children (the first hit point and a wrap path)");
  }
  if (ropeWrapDirection != ERopeWrapDirection::Up &&
      ropeWrapDirection != ERopeWrapDirection::Left &&
      ropeWrapDirection != ERopeWrapDirection::Right) {
    scene().log().Error(where + " asks for a direction no swipe whips in (Up, Left or Right)");
  }
  // Emptied first so that registering again does not list a renderer twice. The scale and glow
  // saved here are the base of every pulse, so they must be read while the cue is at rest.
  cueParts_.clear();
  if (engine::Transform* part = cue.Get()) {
    cueScale_ = part->localScale();
    auto collect = [this](auto& self, engine::Transform& node) -> void {
      if (auto* renderer = node.gameObject().GetComponent<engine::MeshRenderer>())
        cueParts_.push_back({renderer, renderer->emission});
      for (engine::Transform* child : node.children()) self(self, *child);
    };
    collect(collect, *part);
  }
}

void WhipStartTriggerView::OnRemove() {
  ShowCue(false);
}

void WhipStartTriggerView::Update() {
  const CharacterView* character = visitor_.Get();
  // Leaving does not clear visitor_; the target comparison is what puts the cue out once the
  // target is withdrawn or replaced.
  const bool canThrow = character && ropePointToMove &&
                        character->ropePointToMove.Get() == ropePointToMove.Get() &&
                        (character->CharacterState() == ECharacterState::Run ||
                         character->CharacterState() == ECharacterState::Whip);
  ShowCue(canThrow);
}

void WhipStartTriggerView::ShowCue(bool lit) {
  // An unlit cue is restored once, on the change from lit; a lit one passes every frame to move
  // its pulse on.
  if (!lit && !cueLit_) return;
  cueLit_ = lit;
  // 0 at rest, 1 at the peak of a pulse.
  const double phase = scene().time().unscaledTime() * kCuePulsesPerSecond;
  // One pulse lasts 0.4 s: at phase 0.5 the cosine is -1, so pulse is 1, the scale 1.6 times the
  // resting one and the glow 0.5 higher.
  const float pulse =
      lit ? 0.5f - 0.5f * static_cast<float>(std::cos(6.283185307179586 * phase)) : 0.0f;
  if (engine::Transform* part = cue.Get()) part->SetLocalScale(cueScale_ * (1 + kCueSwell * pulse));
  const float flare = kCueGlow * pulse;
  for (const CuePart& p : cueParts_) {
    if (engine::MeshRenderer* renderer = p.renderer.Get()) {
      renderer->emission = {p.emission.r + flare, p.emission.g + flare, p.emission.b + flare,
                            p.emission.a};
    }
  }
}

void WhipStartTriggerView::OnTriggerEnter(engine::Collider& other) {
  CharacterView* character = other.gameObject().GetComponent<CharacterView>();
  if (!character) return;
  character->SetRopeEndWayGameObject(ropePointToMove.Get());
  character->SetRopeWrapDirection(ropeWrapDirection);
  visitor_ = character;
}

void WhipStartTriggerView::OnTriggerExit(engine::Collider& other) {
  CharacterView* character = other.gameObject().GetComponent<CharacterView>();
  if (!character) return;
  // The swing under way still throws at this target; and a target offered by
  // another volume since then is not this volume's to take back.
  if (character->CharacterState() == ECharacterState::Jump &&
      (!character->swingTarget || character->swingTarget.Get() == ropePointToMove.Get()))
    return;
  if (character->ropePointToMove.Get() != ropePointToMove.Get()) return;
  character->SetRopeEndWayGameObject(nullptr);
}
