// Sight lines through the course, and the fade of what stands in them.
//
// Problem: a camera that films a runner through a course will, for a
// moment, have a beam, an arch or a bar between itself and the runner, and a
// blend between two shots can pass through a piece. Approach: a sight line
// is a segment from the eye to a point on the target; what hides the target
// is every solid collider the segment crosses (rays cast on from just past
// each hit, so pieces behind one another are all found) and every solid
// collider that holds the eye itself, as long as the collider's object
// draws something opaque. A collider that draws nothing (an invisible
// blocker) or whose drawing has been faded hides nothing. The fade keeps
// the alpha each renderer had, lowers it while its piece stands in a sight
// line and gives it back once the piece is out of the way and, with a
// nearDistance, no longer close to the camera (a piece the camera has just
// looked through is often right under it).
//
// Assumes: the pieces draw with MeshRenderers on the collider's object or
// below it; the target's own colliders are left out by its subtree.
#include <algorithm>
#include <cmath>

#include "platform/cameras/cameras.h"
#include "platform/physics/physics.h"

namespace engine {

namespace {

constexpr int kMaxHitsPerLine = 16;
constexpr float kStepPast = 1e-3f;   // units past a hit before casting on
constexpr float kEyeRadius = 0.05f;  // units: a piece this close holds the eye
constexpr float kGroundClearance =
    0.25f;  // units above the target's feet that still count as ground

bool Under(const Transform& node, const Transform* root) {
  for (const Transform* t = &node; t; t = t->parent()) {
    if (t == root) return true;
  }
  return false;
}

template <class F>
void ForEachRenderer(const Transform& node, F f) {
  for (MeshRenderer* r : node.gameObject().GetComponents<MeshRenderer>()) f(*r);
  for (const Transform* child : node.children()) {
    if (child->gameObject().activeSelf()) ForEachRenderer(*child, f);
  }
}

void AddUnique(std::vector<Collider*>& out, Collider* c) {
  if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
}

}  // namespace

bool DrawsOpaque(const Collider& collider, float opaqueAlpha) {
  bool opaque = false;
  ForEachRenderer(collider.transform(), [&](MeshRenderer& r) {
    if (r.isActiveAndEnabled() && r.baseColor.a >= opaqueAlpha) opaque = true;
  });
  return opaque;
}

bool FindSightBlockers(const PhysicsWorld& world, Vec3 eye, Vec3 target,
                       const SightSettings& settings, std::vector<Collider*>& out) {
  out.clear();
  auto counts = [&](Collider* c) {
    if (!c || c->isTrigger()) return false;
    if (settings.ignore && Under(c->transform(), settings.ignore)) return false;
    return settings.opaqueAlpha <= 0 || DrawsOpaque(*c, settings.opaqueAlpha);
  };
  for (Collider* c : world.OverlapSphere(eye, kEyeRadius)) {
    if (counts(c)) AddUnique(out, c);
  }
  const Vec3 line = target - eye;
  float remaining = glm::length(line);
  if (!IsFinite(line) || !(remaining > kStepPast)) return !out.empty();
  const Vec3 direction = line / remaining;
  Vec3 origin = eye;
  for (int i = 0; i < kMaxHitsPerLine && remaining > 0; ++i) {
    RaycastHit hit;
    if (!world.Raycast(origin, direction, remaining, hit)) break;
    if (counts(hit.collider)) AddUnique(out, hit.collider);
    origin = hit.point + direction * kStepPast;
    remaining -= hit.distance + kStepPast;
  }
  return !out.empty();
}

// ------------------------------------------------------------ fade

void OccluderFade::LateUpdate() {
  const float deltaTime = scene().time().deltaTime();
  const CameraBrain* brain = GetComponent<CameraBrain>();
  const VirtualCamera* live = brain ? brain->liveShot() : nullptr;
  Transform* target = live ? live->follow.Get() : nullptr;
  const PhysicsWorld* world = scene().FindModule<PhysicsWorld>();

  // What stands in the way now: every sight line from the eye to the target.
  blockers_.clear();
  if (target && world) {
    SightSettings sight;
    sight.ignore = target;
    sight.opaqueAlpha = 0;  // faded pieces still stand in the way
    const Vec3 eye = transform().position();
    const Vec3 up = target->rotation() * axis::kUp;
    const Vec3 side = glm::normalize(glm::cross(up, target->position() - eye + Vec3(1e-4f)));
    for (const Vec3& point : targetPoints) {
      const Vec3 base = target->TransformPoint(point);
      for (float s : {-margin, 0.0f, margin}) {
        FindSightBlockers(*world, eye, base + (IsFinite(side) ? side * s : Vec3(0)), sight, found_);
        for (Collider* c : found_) AddUnique(blockers_, c);
      }
    }
    // What comes close to the lens would fill the picture with a slab:
    // it goes too, unless it is ground the target stands on or below.
    if (nearDistance > 0) {
      const float feet = target->position().y + kGroundClearance;
      for (Collider* c : world->OverlapSphere(eye, nearDistance)) {
        if (!c || c->isTrigger() || Under(c->transform(), target)) continue;
        if (c->ClosestPoint(eye).y > feet) AddUnique(blockers_, c);
      }
    }
  }
  for (Collider* c : blockers_) {
    ForEachRenderer(c->transform(), [&](MeshRenderer& r) {
      auto it = std::find_if(faded_.begin(), faded_.end(),
                             [&](const Faded& f) { return f.renderer.Get() == &r; });
      if (it == faded_.end()) {
        faded_.push_back({Ref<MeshRenderer>(&r), Ref<Collider>(c), r.baseColor.a, true});
      } else {
        it->wanted = true;
        it->collider = Ref<Collider>(c);
      }
    });
  }
  // A piece that has been faded stays so while the camera is close to it:
  // come back at once and it would fill the bottom of the picture.
  if (nearDistance > 0) {
    const Vec3 eye = transform().position();
    for (Faded& f : faded_) {
      const Collider* c = f.collider.Get();
      if (f.wanted || !c || !c->isActiveAndEnabled()) continue;
      if (glm::length(c->ClosestPoint(eye) - eye) < nearDistance) f.wanted = true;
    }
  }
  // Fade towards the faded alpha while wanted, back to the kept one after.
  for (Faded& f : faded_) {
    MeshRenderer* r = f.renderer.Get();
    if (!r) continue;
    const float share = std::isfinite(fadedAlpha) ? std::clamp(fadedAlpha, 0.0f, 1.0f) : 0.0f;
    const float low = f.keptAlpha * share;
    const float goal = f.wanted ? low : f.keptAlpha;
    const float time = f.wanted ? fadeOutTime : fadeInTime;
    const float step = time > 0 ? (f.keptAlpha - low) * deltaTime / time : 1;
    float& a = r->baseColor.a;
    a = a > goal ? std::max(goal, a - step) : std::min(goal, a + step);
    f.done = !f.wanted && a >= f.keptAlpha;
    f.wanted = false;
  }
  std::erase_if(faded_, [](const Faded& f) { return !f.renderer || f.done; });
}

void OccluderFade::OnDisable() {
  for (Faded& f : faded_) {
    if (MeshRenderer* r = f.renderer.Get()) r->baseColor.a = f.keptAlpha;
  }
  faded_.clear();
}

}  // namespace engine
