// The coil counts as closed while the holder hangs under something other
// than the rope's own object and its bodies are kinematic; the first fixed
// step that finds it closed (after the snap has put the bodies on their
// spots, before the rope has stepped with them there) takes each body's
// spot in the holder's frame and its particle's last position, and from
// then on places the bodies between the two, eased out.
#include "character/rope/coil_glide.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

void CoilGlide::Start() {
  // A coil closed before the first step is taken as it stands, with no glide.
  startClosed_ = Closed();
}

void CoilGlide::LateUpdate() {
  // Until the rope's first step, after the figure has taken its pose.
  if (startClosed_ && Closed()) LayOnCoil();
}

void CoilGlide::LayOnCoil() {
  // The rope was laid out straight when it woke; the first picture is drawn
  // before the rope has stepped with its bodies on their spots, so it is
  // put there now: each linked particle on its body, those between on the
  // straight line between their neighbours, from the hand on.
  engine::Rope* actor = rope.Get();
  const engine::Transform* hand = transform().parent();
  if (!actor || !hand) return;
  const auto count = static_cast<int32_t>(actor->positions().size());
  std::vector<std::pair<int32_t, engine::Vec3>> knots{{0, hand->position()}};
  for (const engine::Transform* child : transform().children()) {
    const auto* link = child->gameObject().GetComponent<engine::RopeBodyLink>();
    if (!link) continue;
    int32_t particle = link->particle();
    if (particle < 0) particle += count;
    if (particle > 0 && particle < count) knots.emplace_back(particle, child->position());
  }
  std::sort(knots.begin(), knots.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Between two knots the rope hangs in a loop as long as the links between
  // them: a parabola of sag s is about chord + 8 s^2 / (3 chord) long.
  const float link = actor->linkLength();
  for (size_t k = 0; k + 1 < knots.size(); ++k) {
    const auto& [from, a] = knots[k];
    const auto& [to, b] = knots[k + 1];
    const float chord = glm::length(b - a);
    const float rope = static_cast<float>(to - from) * link;
    const float sag = chord > 1e-3f && rope > chord ? std::sqrt(3 * chord * (rope - chord) / 8)
                                                    : std::max(0.0f, rope) * 0.5f;
    for (int32_t i = from; i < to || (k + 2 == knots.size() && i == to); ++i) {
      const float t = to > from ? static_cast<float>(i - from) / static_cast<float>(to - from) : 0;
      actor->SetParticle(i, a + (b - a) * t - engine::axis::kUp * (sag * 4 * t * (1 - t)));
    }
  }
  // Past the last body (none in the game's coil) the rope hangs from it.
  const auto& [last, at] = knots.back();
  for (int32_t i = last + 1; i < count; ++i) actor->SetParticle(i, at);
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
