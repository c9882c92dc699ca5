// The rope solver: one step of every rope under it, and the collision report.
//
// Problem: ropes must meet the physics world's colliders without the physics
// module knowing about particles, and the game must hear, once per step,
// which particle touches which collider. A step probes colliders a thousand
// times or more (every candidate pair, several times in every substep), so
// the probes must be cheap.
//
// Approach: per step and per rope, one bounds query finds the colliders the
// rope may reach during the step (its particles' bounds grown by the radius,
// the margin and the farthest any particle of the rope can travel). Each is
// placed once (its WorldShape, taken from its transform), and each particle
// whose grown box meets a placed shape's bounds becomes a candidate pair.
// The integrator probes the placed shape for every candidate in every
// substep, so a post swept past at speed is met where it is, without reading
// a transform. After the step every candidate is probed once more; those
// within the collision margin are the report, sorted by simplex and collider
// handle index. The working space lives in the solver, so a step allocates
// nothing once it has seen its largest rope and its busiest place.
//
// Assumes: colliders do not move during the rope step (they move in the
// physics step and in frame code); handlers may add pins, destroy objects
// and subscribe or unsubscribe, but do not step the solver again.
#include <algorithm>
#include <cmath>

#include "platform/log/settings_checker.h"
#include "platform/rope/rope.h"
#include "platform/rope/xpbd.h"

namespace engine {

namespace {

constexpr int kMaxSubsteps = 64;

// How far any particle may get this step: the fastest particle's motion plus
// the farthest a held particle is dragged, for every particle, since the
// rope passes motion along (a whip's tip outruns the hand).
double Travel(const xpbd::Particles& p, double dt, double gravity) {
  double fastest = 0, dragged = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    fastest = std::max(fastest, glm::length(p.velocity[i]));
    if (p.driven[i]) dragged = std::max(dragged, glm::length(p.driveTarget[i] - p.position[i]));
  }
  return fastest * dt + 0.5 * gravity * dt * dt + dragged;
}

}  // namespace

// The colliders a rope may meet this step, placed, and its candidate pairs.
struct RopeSolver::StepScratch {
  struct Shape {
    WorldShape placed;
    Collider* collider;  // valid for this step: nothing is destroyed during it
    ColliderHandle handle;
  };
  std::vector<Shape> shapes;
  std::vector<xpbd::Box> shapeBounds;
  std::vector<xpbd::ContactPair> pairs;
  std::vector<Bounds> particleBoxes;
  std::vector<Collider*> found;
  // Bodies tied to a rope of this solver: their colliders never meet its
  // particles.
  std::vector<const Rigidbody*> linkedBodies;

  bool Linked(const Rigidbody* body) const {
    return std::find(linkedBodies.begin(), linkedBodies.end(), body) != linkedBodies.end();
  }
  // Whether `collider` belongs to a linked body. Finding a collider's body
  // looks through every component up its chain, so the chain is first
  // checked for a linked body's transform at all; on a course of static
  // boxes that answers.
  bool OnLinkedBody(const Collider& collider) const {
    if (linkedBodies.empty()) return false;
    bool under = false;
    for (const Transform* t = &collider.transform(); t && !under; t = t->parent()) {
      for (const Rigidbody* body : linkedBodies) under = under || &body->transform() == t;
    }
    return under && Linked(collider.attachedRigidbody());
  }

  static xpbd::Surface Sample(const void* context, int shape, xpbd::DVec3 point) {
    const auto& self = *static_cast<const StepScratch*>(context);
    ShapeDistance d = self.shapes[shape].placed.Distance(Vec3(point));
    return xpbd::Surface{d.distance, xpbd::DVec3(d.point), xpbd::DVec3(d.normal)};
  }

  void FindContacts(const xpbd::Particles& p, const PhysicsWorld& world, uint32_t layerMask,
                    double reach) {
    shapes.clear();
    pairs.clear();
    particleBoxes.resize(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
      xpbd::DVec3 r(p.radius[i] + reach);
      particleBoxes[i] = Bounds{Vec3(p.position[i] - r), Vec3(p.position[i] + r)};
    }
    Bounds all = particleBoxes[0];
    for (size_t i = 1; i < p.size(); ++i) all.Encapsulate(particleBoxes[i]);
    world.QueryBounds(all, layerMask, false, found);
    for (Collider* collider : found) {
      if (OnLinkedBody(*collider)) continue;
      shapes.push_back({collider->worldShape(), collider, collider->handle()});
    }
    shapeBounds.resize(shapes.size());
    for (size_t s = 0; s < shapes.size(); ++s) {
      Bounds bounds = shapes[s].placed.bounds();
      shapeBounds[s] = {xpbd::DVec3(bounds.min), xpbd::DVec3(bounds.max)};
      float friction = shapes[s].collider->friction();
      for (size_t i = 0; i < p.size(); ++i) {
        if (bounds.Intersects(particleBoxes[i])) {
          pairs.push_back({static_cast<int>(i), static_cast<int>(s), friction});
        }
      }
    }
  }
};

RopeSolver::RopeSolver() = default;
RopeSolver::RopeSolver(const RopeSolverSettings& settings) : settings_(settings) {}

RopeSolver::~RopeSolver() {
  for (Ref<Rope>& rope : ropes_) {
    if (Rope* r = rope.Get()) r->solverIndices_.clear();
  }
}

void RopeSolver::Awake() {
  CheckSettings();
}

void RopeSolver::CheckSettings() {
  checked_ = true;
  RopeSolverSettings defaults;
  SettingsChecker check(scene().log(), "RopeSolver '" + gameObject().name() + "': ");
  check.Count("substeps", settings_.substeps, 1, kMaxSubsteps, defaults.substeps);
  if (!IsFinite(settings_.gravity)) {
    check.Report("gravity", "must be finite", "a non-finite vector", "the default");
    settings_.gravity = defaults.gravity;
  }
  check.NonNegative("damping", settings_.damping, defaults.damping);
  check.NonNegative("collisionMargin", settings_.collisionMargin, defaults.collisionMargin);
}

void RopeSolver::OnEnable() {
  hookId_ =
      scene().AddFrameHook(FramePhase::RopeStep, [this] { Step(scene().time().fixedDeltaTime()); });
}

void RopeSolver::OnDisable() {
  scene().RemoveFrameHook(hookId_);
  hookId_ = 0;
}

std::vector<Rope*> RopeSolver::ropes() const {
  std::vector<Rope*> out;
  for (const Ref<Rope>& rope : ropes_) {
    if (Rope* r = rope.Get()) out.push_back(r);
  }
  return out;
}

void RopeSolver::Attach(Rope& rope) {
  for (const Ref<Rope>& r : ropes_) {
    if (r.Get() == &rope) return;
  }
  ropes_.push_back(Ref<Rope>(rope));
  Relayout();
}

void RopeSolver::Detach(Rope& rope) {
  std::erase_if(ropes_, [&](const Ref<Rope>& r) { return r.Get() == &rope || !r; });
  rope.solverIndices_.clear();
  Relayout();
}

void RopeSolver::Relayout() {
  std::erase_if(ropes_, [](const Ref<Rope>& r) { return !r; });
  simplices_.clear();
  int32_t next = 0;
  for (Ref<Rope>& ref : ropes_) {
    Rope& rope = *ref;
    rope.solverIndices_.resize(rope.particleCount());
    for (int32_t& index : rope.solverIndices_) {
      simplices_.push_back(next);
      index = next++;
    }
  }
}

RopeSubscription RopeSolver::SubscribeCollisions(CollisionHandler handler) {
  if (!handler) return {};
  uint64_t id = nextSubscriberId_++;
  subscribers_.push_back({id, std::move(handler)});
  return {id};
}

void RopeSolver::UnsubscribeCollisions(RopeSubscription subscription) {
  for (Subscriber& s : subscribers_) {
    if (s.id == subscription.id) s.handler = nullptr;
  }
  if (!publishing_) std::erase_if(subscribers_, [](const Subscriber& s) { return !s.handler; });
}

void RopeSolver::Step(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  if (!checked_) CheckSettings();
  ++stepCount_;
  size_t live = 0;
  for (const Ref<Rope>& rope : ropes_) live += rope ? 1 : 0;
  if (live != ropes_.size()) Relayout();
  if (!scratch_) scratch_ = std::make_unique<StepScratch>();
  StepScratch& near = *scratch_;

  PhysicsWorld* world = scene().FindModule<PhysicsWorld>();
  const float margin = settings_.collisionMargin;
  xpbd::StepSettings stepSettings;
  stepSettings.substeps = settings_.substeps;
  stepSettings.gravity = xpbd::DVec3(settings_.gravity);
  stepSettings.damping = settings_.damping;

  near.linkedBodies.clear();
  for (const Ref<Rope>& ref : ropes_) {
    if (!ref) continue;
    for (const Ref<RopeBodyLink>& link : ref->bodyLinks_) {
      if (link && link->isActiveAndEnabled()) {
        Rigidbody* body = link->body();
        if (body && !near.Linked(body)) near.linkedBodies.push_back(body);
      }
    }
  }

  contacts_.clear();
  // Indexed, not iterated: nothing a step does adds or removes a rope, but
  // an index stays right whatever the vector does.
  for (size_t r = 0; r < ropes_.size(); ++r) {
    Rope* rope = ropes_[r].Get();
    if (!rope || !rope->isActiveAndEnabled() || !rope->laidOut_) continue;
    rope->RebuildPins();
    rope->PrepareStep(world, dt);
    const xpbd::Particles& p = rope->chain_->particles;
    if (world) {
      double reach = margin + Travel(p, dt, glm::length(stepSettings.gravity));
      near.FindContacts(p, *world, settings_.layerMask, reach);
    } else {
      near.shapes.clear();
      near.pairs.clear();
    }
    xpbd::SurfaceProbe probe{&StepScratch::Sample, &near, near.shapeBounds.data()};
    xpbd::StepSettings ropeSettings = stepSettings;
    ropeSettings.substeps = rope->SubstepsFor(stepSettings.substeps);
    rope->stepSubsteps_ = ropeSettings.substeps;
    xpbd::Simulate(*rope->chain_, near.pairs, probe, ropeSettings, dt);
    rope->FinishStep(dt);

    // The report: candidates within the margin at the end of the step, in
    // the solver's index space. Probed through the collider, which sees a
    // body that finishing the step moved.
    const int32_t first = rope->solverIndices_.empty() ? 0 : rope->solverIndices_[0];
    for (const xpbd::ContactPair& pair : near.pairs) {
      const StepScratch::Shape& shape = near.shapes[pair.shape];
      ShapeDistance d = shape.collider->Distance(rope->positions_[pair.particle]);
      float gap = d.distance - static_cast<float>(p.radius[pair.particle]);
      if (gap < margin) {
        contacts_.push_back({gap, Vec4(d.point, 0), first + pair.particle, shape.handle});
      }
    }
  }

  std::sort(contacts_.begin(), contacts_.end(), [](const RopeContact& a, const RopeContact& b) {
    if (a.simplexIndex != b.simplexIndex) return a.simplexIndex < b.simplexIndex;
    return a.collider.index < b.collider.index;
  });
  Publish();
}

void RopeSolver::Publish() {
  if (subscribers_.empty()) return;
  RopeCollisionReport report{contacts_};
  publishing_ = true;
  // Handlers subscribed during the walk hear from the next step.
  size_t count = subscribers_.size();
  for (size_t i = 0; i < count; ++i) {
    if (!subscribers_[i].handler) continue;
    CollisionHandler handler = subscribers_[i].handler;
    scene().Guard("rope collision report", [&] { handler(*this, report); });
  }
  publishing_ = false;
  std::erase_if(subscribers_, [](const Subscriber& s) { return !s.handler; });
}

}  // namespace engine
