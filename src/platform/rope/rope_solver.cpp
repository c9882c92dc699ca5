// The rope solver: one step of every rope under it, and the collision report.
//
// Problem: ropes must meet the physics world's colliders without the physics
// module knowing about particles, and the game must hear, once per step,
// which particle touches which collider.
//
// Approach: per step and per rope, one bounds query finds the colliders the
// rope may reach during the step (its particles' bounds grown by the radius,
// the margin and the farthest any particle of the rope can travel); each
// particle whose grown box meets a collider's bounds becomes a candidate
// pair. The integrator probes the collider's signed distance for every
// candidate in every substep, so a post swept past at speed is met where it
// is. After the step every candidate is probed once more; those within the
// collision margin are the report, sorted by simplex and collider handle
// index.
//
// Assumes: colliders do not move during the rope step (they move in the
// physics step and in frame code); handlers may add pins, destroy objects
// and subscribe or unsubscribe, but do not step the solver again.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/rope/rope.h"
#include "platform/rope/xpbd.h"

namespace engine {

namespace {

constexpr int kMaxSubsteps = 64;

bool Finite(float v) {
  return std::isfinite(v);
}

}  // namespace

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
  std::string where = "RopeSolver '" + gameObject().name() + "': ";
  auto refuse = [&](const char* field, const std::string& value, const char* rule) {
    scene().log().Error(where + field + " " + value + " " + rule + "; using the default");
  };
  if (settings_.substeps < 1 || settings_.substeps > kMaxSubsteps) {
    refuse("substeps", std::to_string(settings_.substeps), "is outside 1..64");
    settings_.substeps = defaults.substeps;
  }
  if (!IsFinite(settings_.gravity)) {
    refuse("gravity", "(not finite)", "must be finite");
    settings_.gravity = defaults.gravity;
  }
  if (!Finite(settings_.damping) || settings_.damping < 0) {
    refuse("damping", std::to_string(settings_.damping), "must be finite and >= 0");
    settings_.damping = defaults.damping;
  }
  if (!Finite(settings_.collisionMargin) || settings_.collisionMargin < 0) {
    refuse("collisionMargin", std::to_string(settings_.collisionMargin), "must be finite and >= 0");
    settings_.collisionMargin = defaults.collisionMargin;
  }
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

namespace {

// The colliders a rope may meet this step and its candidate pairs.
struct StepContacts {
  struct Shape {
    Collider* collider;  // valid for this step: nothing is destroyed during it
    ColliderHandle handle;
  };
  std::vector<Shape> shapes;
  std::vector<xpbd::ContactPair> pairs;
};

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

void FindContacts(const xpbd::Particles& p, const PhysicsWorld& world, uint32_t layerMask,
                  double reach, const std::unordered_set<const Rigidbody*>& ignoredBodies,
                  StepContacts& out) {
  out.shapes.clear();
  out.pairs.clear();
  auto box = [&](size_t i) {
    xpbd::DVec3 r(p.radius[i] + reach);
    return Bounds{Vec3(p.position[i] - r), Vec3(p.position[i] + r)};
  };
  Bounds all = box(0);
  for (size_t i = 1; i < p.size(); ++i) all.Encapsulate(box(i));
  std::vector<float> friction;
  world.QueryBounds(all, layerMask, false, [&](Collider& collider) {
    if (ignoredBodies.count(collider.attachedRigidbody())) return;
    out.shapes.push_back({&collider, collider.handle()});
    friction.push_back(collider.friction());
  });
  for (size_t s = 0; s < out.shapes.size(); ++s) {
    Bounds bounds = out.shapes[s].collider->bounds();
    for (size_t i = 0; i < p.size(); ++i) {
      if (bounds.Intersects(box(i))) {
        out.pairs.push_back({static_cast<int>(i), static_cast<int>(s), friction[s]});
      }
    }
  }
}

}  // namespace

void RopeSolver::Step(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  if (!checked_) CheckSettings();
  ++stepCount_;
  if (ropes_.size() != ropes().size()) Relayout();

  PhysicsWorld* world = scene().FindModule<PhysicsWorld>();
  const float margin = settings_.collisionMargin;
  xpbd::StepSettings stepSettings;
  stepSettings.substeps = settings_.substeps;
  stepSettings.gravity = xpbd::DVec3(settings_.gravity);
  stepSettings.damping = settings_.damping;

  // Bodies tied to a rope of this solver never collide with its particles.
  std::unordered_set<const Rigidbody*> linkedBodies;
  for (Rope* rope : ropes()) {
    for (const Ref<RopeBodyLink>& link : rope->bodyLinks_) {
      if (link && link->isActiveAndEnabled()) {
        if (Rigidbody* body = link->body()) linkedBodies.insert(body);
      }
    }
  }

  contacts_.clear();
  StepContacts near;
  for (Rope* rope : ropes()) {
    if (!rope->isActiveAndEnabled() || !rope->laidOut_) continue;
    rope->RebuildPins();
    rope->PrepareStep(world, dt);
    const xpbd::Particles& p = rope->chain_->particles;
    if (world) {
      double reach = margin + Travel(p, dt, glm::length(stepSettings.gravity));
      FindContacts(p, *world, settings_.layerMask, reach, linkedBodies, near);
    } else {
      near.shapes.clear();
      near.pairs.clear();
    }
    auto probe = [&near](int shape, xpbd::DVec3 point) {
      ShapeDistance d = PhysicsWorld::Distance(*near.shapes[shape].collider, Vec3(point));
      return xpbd::Surface{d.distance, xpbd::DVec3(d.point), xpbd::DVec3(d.normal)};
    };
    xpbd::Simulate(*rope->chain_, near.pairs, probe, stepSettings, dt);
    rope->FinishStep(dt);

    // The report: candidates within the margin at the end of the step, in
    // the solver's index space.
    const int32_t first = rope->solverIndices_.empty() ? 0 : rope->solverIndices_[0];
    for (const xpbd::ContactPair& pair : near.pairs) {
      const StepContacts::Shape& shape = near.shapes[pair.shape];
      ShapeDistance d = PhysicsWorld::Distance(*shape.collider, rope->positions_[pair.particle]);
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
