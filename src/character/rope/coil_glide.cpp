// The coil counts as closed while the holder hangs under something other
// than the rope's own object and its bodies are kinematic; the first fixed
// step that finds it closed (after the snap has put the bodies on their
// spots, before the rope has stepped with them there) takes each body's
// spot in the holder's frame and its particle's last position, and from
// then on places the bodies between the two, eased out.
#include "character/rope/coil_glide.h"

#include <algorithm>

void CoilGlide::Start() {
  wasClosed_ = Closed();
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

void CoilGlide::FixedUpdate() {
  engine::Rope* actor = rope.Get();
  const bool closed = Closed();
  if (closed && !wasClosed_ && actor && glideSeconds > 0) {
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
      bodies_.push_back({engine::Ref<engine::Rigidbody>(body), positions[particle],
                         transform().InverseTransformPoint(child->position())});
    }
    gliding_ = !bodies_.empty();
    elapsed_ = 0;
  }
  if (!closed) gliding_ = false;
  wasClosed_ = closed;
  if (!gliding_) return;
  elapsed_ += scene().time().fixedDeltaTime();
  const float u = std::clamp(elapsed_ / glideSeconds, 0.0f, 1.0f);
  const float eased = 1 - (1 - u) * (1 - u);  // out quad: quick, then settling
  for (const Body& b : bodies_) {
    if (engine::Rigidbody* body = b.body.Get()) {
      const engine::Vec3 spot = transform().TransformPoint(b.spotLocal);
      body->transform().SetPosition(b.from + (spot - b.from) * eased);
    }
  }
  if (u >= 1) gliding_ = false;
}
