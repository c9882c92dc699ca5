// The coil counts as closed while the holder hangs under something other
// than the rope's own object and its bodies are kinematic; the first fixed
// step that finds it closed (after the snap has put the bodies on their
// spots, before the rope has stepped with them there) takes each body's
// spot in the holder's frame and its particle's last position, and from
// then on places the bodies between the two, eased out.
#include "character/rope/coil_glide.h"

#include <algorithm>
#include <cmath>

void CoilGlide::Start() {
  // A coil closed before the first step is taken as it stands, with no glide.
  startClosed_ = Closed();
}

bool CoilGlide::Closed() const {
  const engine::Rope* actor = rope.Get();
  const engine::Transform* parent = transform().parent();
  if (!actor || !parent || parent == &actor->transform()) return false;
  for (const engine::Transform* child : transform().children()) {
    if (const auto* body = child->gameObject().GetComponent<engine::Rigidbody>())
      return body->isKinematic();
  }
  return false;
}

engine::Quat CoilGlide::CarrierHeading() const {
  const engine::Transform* hand = transform().parent();
  const auto* carrier =
      hand ? hand->gameObject().GetComponentInParent<engine::Rigidbody>() : nullptr;
  if (!carrier) return engine::Identity();
  const engine::Vec3 forward = carrier->transform().forward();
  if (!(forward.x * forward.x + forward.z * forward.z > 1e-6f)) return engine::Identity();
  return engine::AngleAxis(std::atan2(forward.x, forward.z) * engine::kRadToDeg, engine::axis::kUp);
}

engine::Vec3 CoilGlide::Spot(const Body& b) const {
  const engine::Transform* hand = transform().parent();
  if (keepUpright && hand) return hand->position() + CarrierHeading() * b.spotUpright;
  return transform().TransformPoint(b.spotLocal);
}

void CoilGlide::FixedUpdate() {
  engine::Rope* actor = rope.Get();
  const bool closed = Closed();
  if (closed && (!wasClosed_ || startClosed_) && actor) {
    bodies_.clear();
    const auto positions = actor->positions();
    const auto count = static_cast<int32_t>(positions.size());
    for (engine::Transform* child : transform().children()) {
      auto* body = child->gameObject().GetComponent<engine::Rigidbody>();
      const auto* link = child->gameObject().GetComponent<engine::RopeBodyLink>();
      if (!body || !link) continue;
      int32_t particle = link->particle();
      if (particle < 0) particle += count;
      if (particle < 0 || particle >= count) continue;
      const engine::Transform* hand = transform().parent();
      bodies_.push_back({engine::Ref<engine::Rigidbody>(body), positions[particle],
                         transform().InverseTransformPoint(child->position()),
                         glm::inverse(CarrierHeading()) * (child->position() - hand->position())});
    }
    if (startClosed_) {
      for (Body& b : bodies_) b.from = b.body->transform().position();
    }
    gliding_ = glideSeconds > 0 && !bodies_.empty() && !startClosed_;
    startClosed_ = false;
    holding_ = !bodies_.empty();
    elapsed_ = 0;
  }
  if (!closed) gliding_ = holding_ = false;
  wasClosed_ = closed;
  if (!gliding_ && !(holding_ && keepUpright)) return;
  elapsed_ += scene().time().fixedDeltaTime();
  const float u = gliding_ ? std::clamp(elapsed_ / glideSeconds, 0.0f, 1.0f) : 1.0f;
  const float eased = 1 - (1 - u) * (1 - u);  // out quad: quick, then settling
  for (const Body& b : bodies_) {
    if (engine::Rigidbody* body = b.body.Get()) {
      const engine::Vec3 spot = Spot(b);
      body->transform().SetPosition(b.from + (spot - b.from) * eased);
    }
  }
  if (u >= 1) gliding_ = false;
}
