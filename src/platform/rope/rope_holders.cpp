// Particle attachments and body links: they only say what holds which
// particle; the rope reads them before and after every step (rope.cpp).
// Each joins the rope it names (or the nearest one above it) while it is
// enabled, so either may wake before the rope does.
#include "platform/rope/rope.h"

namespace engine {

namespace {

template <class Holder>
Rope* FindRope(const Holder& holder, const Ref<Rope>& chosen) {
  if (chosen.wasSet()) return chosen.Get();
  return holder.gameObject().template GetComponentInParent<Rope>();
}

template <class Holder>
void Remove(std::vector<Ref<Holder>>& list, const Holder& holder) {
  std::erase_if(list, [&](const Ref<Holder>& r) { return !r || r.Get() == &holder; });
}

}  // namespace

// ---------------------------------------------------------------- attachment

void ParticleAttachment::SetRope(Rope* rope) {
  bool live = isActiveAndEnabled();
  if (live) Leave();
  rope_ = rope;
  if (live) Join();
}

void ParticleAttachment::OnEnable() {
  Join();
}
void ParticleAttachment::OnDisable() {
  Leave();
}

void ParticleAttachment::Join() {
  Rope* rope = FindRope(*this, rope_);
  if (!rope) {
    scene().log().Error("ParticleAttachment on '" + gameObject().name() +
                        "': no rope to hold; it holds nothing");
    return;
  }
  joined_ = rope;
  heldAt_ = nullptr;
  rope->attachments_.push_back(Ref<ParticleAttachment>(*this));
}

void ParticleAttachment::Leave() {
  if (Rope* rope = joined_.Get()) Remove(rope->attachments_, *this);
  joined_.Reset();
}

// ---------------------------------------------------------------- body link

void RopeBodyLink::SetRope(Rope* rope) {
  bool live = isActiveAndEnabled();
  if (live) Leave();
  rope_ = rope;
  if (live) Join();
}

Rigidbody* RopeBodyLink::body() const {
  if (body_.wasSet()) return body_.Get();
  return gameObject().GetComponent<Rigidbody>();
}

bool RopeBodyLink::leads() const {
  Rigidbody* b = body();
  return !b || b->isKinematic();
}

void RopeBodyLink::OnEnable() {
  Join();
}
void RopeBodyLink::OnDisable() {
  Leave();
}

void RopeBodyLink::Join() {
  Rope* rope = FindRope(*this, rope_);
  if (!rope) {
    scene().log().Error("RopeBodyLink on '" + gameObject().name() +
                        "': no rope to link to; it does nothing");
    return;
  }
  joined_ = rope;
  ledLastStep_ = false;
  ledByTransform_ = false;
  rope->bodyLinks_.push_back(Ref<RopeBodyLink>(*this));
}

void RopeBodyLink::Leave() {
  if (Rope* rope = joined_.Get()) Remove(rope->bodyLinks_, *this);
  joined_.Reset();
}

}  // namespace engine
