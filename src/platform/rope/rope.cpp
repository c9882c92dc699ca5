// A rope actor: its particles, links and bends, and what holds it each step.
//
// Problem: the game holds a rope by its hand, by rigid bodies and by pins on
// colliders, all of which move in frame code, tweens or physics, and it pins
// particles while the solver's report is being delivered.
//
// Approach: before each step the rope turns every holder into a drive (a
// target the particle reaches at the end of the step) or a soft pin; after
// the step it hands positions and velocities to dynamic bodies, breaks pins
// pulled past their threshold and publishes float copies for renderers. The
// pin list the integrator sees is rebuilt from the batches only when the
// pins are marked changed, so a batch edited during a report acts from the
// next step, as documented. Holders that jump (a snapped coil, a new
// target) make a step that moves the rope without giving it velocity; a new
// rigid pin brings its particle in over a fixed game time instead, since
// pins are made one after another while the rope wraps a post.
//   A dynamic body follows its particle, but code may move it too (a tween
// throwing the rope's end): the physics step, which reads every body's pose
// first, marks a body found away from where the simulation last put it, and
// such a body is a drive for that step. The rope writes bodies back through
// SetSimulatedPosition, so its own writes are never taken for code's.
//
// Assumes: particle indices in pins are the rope's own; a rope's links run
// from particle k to k + 1.
#include <algorithm>
#include <cmath>

#include "platform/log/settings_checker.h"
#include "platform/rope/rope.h"
#include "platform/rope/xpbd.h"

namespace engine {

namespace {

constexpr int kMinParticles = 2;
constexpr int kMaxParticles = 1024;

// Below this an end-node distance is no length at all (units).
constexpr float kMinLength = 1e-4f;

// A new rigid pin moves its particle onto its target over this much game
// time (seconds): one step of the game's 0.02 s clock. At the 1 % clock that
// is a hundred steps; in one, a pin made where a particle touched (a radius
// from its centre) would fling the particle at hundreds of units/s.
constexpr double kPinSettleTime = 0.02;

// A rope held every few particles that carries nothing (a whip coiled at the
// hand) hangs in short loops: a short chain between two held particles keeps
// its length in far fewer substeps than a long one swinging, and the coil is
// what the rope does most of a run. Such a rope (both ends held, no run of
// free particles longer than kCloseRun, no body following it, no pin) steps
// in this many substeps, or the solver's count if that is lower; anything
// else, a throw's first step included, takes the solver's count.
constexpr int kRestingSubsteps = 3;
constexpr int kCloseRun = 8;

}  // namespace

struct Rope::Pin {
  int particle;
  ColliderHandle collider;
  Vec3 offset;
  double compliance;
  float breakThreshold;
  std::weak_ptr<PinBatch> batch;
  xpbd::DVec3 lastTarget;
  double settling;  // seconds of game time left to bring its particle in

  /// Whether `k` is the constraint this pin was made from.
  bool MadeFrom(const PinBatch::Constraint& k) const {
    return particle == k.particle && collider == k.collider && offset == k.offset;
  }
};

Rope::Rope() : chain_(std::make_unique<xpbd::Chain>()) {}
Rope::Rope(const RopeSettings& settings) : Rope() {
  settings_ = settings;
}
Rope::~Rope() = default;

void Rope::SetEnds(Transform* start, Transform* end) {
  startNode_ = start;
  endNode_ = end;
}

std::string Rope::Describe() const {
  std::string path = gameObject().name();
  for (Transform* t = transform().parent(); t; t = t->parent()) {
    path = t->gameObject().name() + "/" + path;
  }
  return "Rope '" + path + "'";
}

void Rope::CheckSettings() {
  RopeSettings defaults;
  SettingsChecker check(scene().log(), Describe() + ": ");
  check.Count("particleCount", settings_.particleCount, kMinParticles, kMaxParticles,
              defaults.particleCount);
  check.Positive("length", settings_.length, defaults.length);
  check.Positive("radius", settings_.radius, defaults.radius);
  check.Positive("mass", settings_.mass, defaults.mass);
  check.NonNegative("stretchCompliance", settings_.stretchCompliance, defaults.stretchCompliance);
  check.NonNegative("bendCompliance", settings_.bendCompliance, defaults.bendCompliance);
}

void Rope::LayOut() {
  const int n = settings_.particleCount;
  Vec3 start = transform().position();
  Vec3 end = start + transform().forward() * settings_.length;
  if (startNode_ && endNode_) {
    Vec3 a = startNode_->position(), b = endNode_->position();
    if (glm::length(b - a) >= kMinLength) {
      start = a;
      end = b;
      settings_.length = glm::length(b - a);
    } else {
      scene().log().Error(Describe() + ": its start and end nodes are at the same place; laid " +
                          "out along its forward axis instead");
    }
  } else if (startNode_.wasSet() || endNode_.wasSet()) {
    scene().log().Error(Describe() + ": only one end node is set; laid out along its forward axis");
  }

  xpbd::Particles& p = chain_->particles;
  p.Resize(n);
  const double particleInverseMass = n / double(settings_.mass);
  for (int i = 0; i < n; ++i) {
    double t = double(i) / (n - 1);
    p.position[i] = xpbd::DVec3(start) + (xpbd::DVec3(end) - xpbd::DVec3(start)) * t;
    p.velocity[i] = xpbd::DVec3(0);
    p.inverseMass[i] = particleInverseMass;
    p.radius[i] = settings_.radius;
  }
  linkLength_ = settings_.length / (n - 1);
  chain_->links.clear();
  for (int i = 0; i + 1 < n; ++i) {
    chain_->links.push_back({double(linkLength_), double(settings_.stretchCompliance), 0});
  }
  chain_->bends.clear();
  for (int i = 0; i + 2 < n; ++i) {
    chain_->bends.push_back({i, i + 1, i + 2, double(settings_.bendCompliance)});
  }
  positions_.assign(n, Vec3(0));
  velocities_.assign(n, Vec3(0));
  for (int i = 0; i < n; ++i) positions_[i] = Vec3(p.position[i]);
  laidOut_ = true;
}

void Rope::Awake() {
  CheckSettings();
  LayOut();
}

void Rope::OnEnable() {
  solver_ = gameObject().GetComponentInParent<RopeSolver>();
  if (!solver_) {
    scene().log().Error(Describe() + ": no RopeSolver on it or above it; it will not move");
    return;
  }
  solver_->Attach(*this);
}

void Rope::OnDisable() {
  if (RopeSolver* solver = solver_.Get()) solver->Detach(*this);
  solver_.Reset();
}

int Rope::ResolveIndex(int particle) const {
  const int n = static_cast<int>(chain_->particles.size());
  if (particle < 0) particle += n;
  return particle >= 0 && particle < n ? particle : -1;
}

void Rope::SetParticleMass(int particle, float mass) {
  int i = particle >= 0 && particle < int(chain_->particles.size()) ? particle : -1;
  if (i < 0 || !std::isfinite(mass) || mass < 0) {
    scene().log().Error(Describe() + ": refused mass " + std::to_string(mass) + " for particle " +
                        std::to_string(particle));
    return;
  }
  chain_->particles.inverseMass[i] = mass > 0 ? 1.0 / mass : 0.0;
}

float Rope::particleMass(int particle) const {
  if (particle < 0 || particle >= int(chain_->particles.size())) return 0;
  double w = chain_->particles.inverseMass[particle];
  return w > 0 ? float(1.0 / w) : 0.0f;
}

void Rope::SetParticle(int particle, Vec3 position, Vec3 velocity) {
  if (particle < 0 || particle >= int(chain_->particles.size()) || !IsFinite(position) ||
      !IsFinite(velocity)) {
    scene().log().Error(Describe() + ": refused a position for particle " +
                        std::to_string(particle));
    return;
  }
  chain_->particles.position[particle] = xpbd::DVec3(position);
  chain_->particles.velocity[particle] = xpbd::DVec3(velocity);
  positions_[particle] = position;
  velocities_[particle] = velocity;
}

void Rope::RebuildPins() {
  if (!pinsDirty_) return;
  pinsDirty_ = false;
  // Pins that stay keep their progress across a rebuild (a soft pin its last
  // target, a rigid one how far it has brought its particle in).
  std::vector<Pin> previous = std::move(activePins_);
  activePins_.clear();
  for (const std::shared_ptr<PinBatch>& batch : pins_.batches()) {
    for (int c = 0; c < batch->activeConstraintCount(); ++c) {
      const PinBatch::Constraint& k = batch->constraint(c);
      int particle = k.particle >= 0 && k.particle < particleCount() ? k.particle : -1;
      if (particle < 0 || !IsFinite(k.offset)) {
        if (!reportedBadPin_) {
          scene().log().Error(Describe() + ": a pin names particle " + std::to_string(k.particle) +
                              (particle < 0 ? " (out of range)" : " with a non-finite offset") +
                              "; skipped");
          reportedBadPin_ = true;
        }
        continue;
      }
      Pin pin{particle,
              k.collider,
              k.offset,
              std::max(0.0f, k.linearCompliance),
              k.breakThreshold,
              batch,
              chain_->particles.position[particle],
              kPinSettleTime};
      for (const Pin& old : previous) {
        if (old.MadeFrom(k)) {
          pin.lastTarget = old.lastTarget;
          pin.settling = old.settling;
        }
      }
      activePins_.push_back(pin);
    }
  }
}

void Rope::PrepareStep(PhysicsWorld* world, double dt) {
  xpbd::Particles& p = chain_->particles;
  p.ClearDrives();
  chain_->pins.clear();
  teleported_ = false;
  bool carriesNothing = true;

  for (const Ref<RopeBodyLink>& ref : bodyLinks_) {
    RopeBodyLink* link = ref.Get();
    if (!link || !link->isActiveAndEnabled()) continue;
    // A body that has just begun to lead (just made kinematic, or just
    // linked) is put in place, not swept there: the coil's close positions
    // are snapped to their spots this way.
    bool leads = link->leads();
    if (leads && !link->ledLastStep_) teleported_ = true;
    link->ledLastStep_ = leads;
    Rigidbody* body = link->body();
    // A dynamic body that code moved leads from where the code put it, read
    // by the physics step before it moved the body on; the body's own
    // writes (the physics step's, ours below) do not count as moves.
    link->ledByTransform_ = !leads && body->movedByTransform();
    // A body that follows its particle hangs on the rope, and one that code
    // moves pulls it: either way the rope carries.
    if (!leads) carriesNothing = false;
    if (!leads && !link->ledByTransform_) continue;
    int i = ResolveIndex(link->particle());
    if (i < 0) {
      if (!link->reportedBadIndex_) {
        scene().log().Error(Describe() + ": body link on '" + link->gameObject().name() +
                            "' names particle " + std::to_string(link->particle()) +
                            ", out of range; ignored");
        link->reportedBadIndex_ = true;
      }
      continue;
    }
    Vec3 at = !body                   ? link->transform().position()
              : link->ledByTransform_ ? body->steppedFromPosition()
                                      : body->position();
    p.Drive(i, xpbd::DVec3(at));
  }

  // A pin whose collider has gone is dropped quietly.
  std::erase_if(activePins_,
                [world](const Pin& pin) { return !world || !world->FindCollider(pin.collider); });
  for (Pin& pin : activePins_) {
    Collider* collider = world->FindCollider(pin.collider);
    xpbd::DVec3 target(collider->transform().TransformPoint(pin.offset));
    if (pin.compliance <= 0) {
      // A new pin brings its particle in over kPinSettleTime, however short
      // the step: the same motion at every clock.
      xpbd::DVec3 at = p.position[pin.particle];
      double share = pin.settling > dt * (1 + 1e-9) ? dt / pin.settling : 1.0;
      pin.settling = std::max(0.0, pin.settling - dt);
      p.Drive(pin.particle, at + (target - at) * share);
    } else {
      chain_->pins.push_back({pin.particle, pin.lastTarget, target, pin.compliance});
    }
    pin.lastTarget = target;
  }

  for (const Ref<ParticleAttachment>& ref : attachments_) {
    ParticleAttachment* attachment = ref.Get();
    if (!attachment || !attachment->isActiveAndEnabled()) continue;
    Transform* target = attachment->target();
    // A new target (or the first) is a jump too. Compared by address only.
    if (target && target != attachment->heldAt_) teleported_ = true;
    attachment->heldAt_ = target;
    if (!target) continue;
    xpbd::DVec3 at(target->position());
    for (int32_t index : attachment->particleGroup()) {
      int i = ResolveIndex(index);
      if (i < 0) {
        if (!attachment->reportedBadIndex_) {
          scene().log().Error(Describe() + ": attachment on '" + attachment->gameObject().name() +
                              "' names particle " + std::to_string(index) +
                              ", out of range; skipped");
          attachment->reportedBadIndex_ = true;
        }
        continue;
      }
      p.Drive(i, at);
    }
  }

  chain_->tethered = settings_.stretchCompliance == 0;
  xpbd::PlanStep(*chain_, dt);
  resting_ = carriesNothing && activePins_.empty() && HeldClose();
}

bool Rope::HeldClose() const {
  const xpbd::Particles& p = chain_->particles;
  const auto held = [&p](size_t i) { return p.driven[i] || p.inverseMass[i] <= 0; };
  // A free end swings like any rope, however short the rest of the runs.
  if (p.size() == 0 || !held(0) || !held(p.size() - 1)) return false;
  int run = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    run = held(i) ? 0 : run + 1;
    if (run > kCloseRun) return false;
  }
  return true;
}

int Rope::SubstepsFor(int substeps) const {
  return resting_ ? std::min(substeps, kRestingSubsteps) : substeps;
}

void Rope::FinishStep(double dt) {
  xpbd::Particles& p = chain_->particles;
  const int n = particleCount();

  bool finite = true;
  for (int i = 0; i < n && finite; ++i) {
    finite = std::isfinite(p.position[i].x) && std::isfinite(p.position[i].y) &&
             std::isfinite(p.position[i].z) && std::isfinite(p.velocity[i].x) &&
             std::isfinite(p.velocity[i].y) && std::isfinite(p.velocity[i].z);
  }
  if (!finite) {
    // Undo the step: the rope stays where it was, at rest.
    for (int i = 0; i < n; ++i) {
      p.position[i] = xpbd::DVec3(positions_[i]);
      p.velocity[i] = xpbd::DVec3(0);
    }
    if (!reportedNonFinite_) {
      scene().log().Error(Describe() + ": a step produced a non-finite position (a holder or " +
                          "collider at a non-finite place?); the step was undone");
      reportedNonFinite_ = true;
    }
  }

  if (finite && teleported_) {
    // The rope moved with the jump but keeps the velocity it had.
    for (int i = 0; i < n; ++i) p.velocity[i] = xpbd::DVec3(velocities_[i]);
  }

  // Breaking: the pull of the rope on each pinned particle, from the last
  // substep's link multipliers (rigid pins) or the pin's own stretch (soft).
  const double h = dt / stepSubsteps_;
  std::vector<const Pin*> broken;
  for (const Pin& pin : activePins_) {
    if (!(pin.breakThreshold < INFINITY)) continue;
    double force = 0;
    if (pin.compliance > 0) {
      force = glm::length(p.position[pin.particle] - pin.lastTarget) / pin.compliance;
    } else {
      xpbd::DVec3 pull(0);
      for (int k : {pin.particle - 1, pin.particle}) {
        if (k < 0 || k >= int(chain_->links.size())) continue;
        // Link k joins particle k and k + 1.
        const xpbd::Link& link = chain_->links[k];
        xpbd::DVec3 d = p.position[k + 1] - p.position[k];
        double length = glm::length(d);
        if (length <= 0) continue;
        xpbd::DVec3 towardsNext = d / length;
        double tension = -link.lambda / (h * h);  // > 0 when stretched
        pull += (k == pin.particle ? towardsNext : -towardsNext) * tension;
      }
      force = glm::length(pull);
    }
    if (force > pin.breakThreshold) broken.push_back(&pin);
  }
  for (const Pin* pin : broken) {
    std::shared_ptr<PinBatch> batch = pin->batch.lock();
    if (!batch) continue;
    // Found again by what it is: an earlier break may have reordered the batch.
    for (int c = 0; c < batch->activeConstraintCount(); ++c) {
      const PinBatch::Constraint& k = batch->constraint(c);
      if (pin->MadeFrom(k)) {
        batch->DeactivateConstraint(c);
        break;
      }
    }
  }
  if (!broken.empty()) {
    pinsDirty_ = true;
    RebuildPins();
  }

  for (int i = 0; i < n; ++i) {
    positions_[i] = Vec3(p.position[i]);
    velocities_[i] = Vec3(p.velocity[i]);
  }

  for (const Ref<RopeBodyLink>& ref : bodyLinks_) {
    RopeBodyLink* link = ref.Get();
    if (!link || !link->isActiveAndEnabled() || link->leads()) continue;
    int i = ResolveIndex(link->particle());
    if (i < 0) continue;
    // Placed as the simulation's own, so that the next physics step does not
    // take it for code moving the body.
    Rigidbody* body = link->body();
    body->SetSimulatedPosition(positions_[i]);
    body->SetVelocity(velocities_[i]);
  }
}

}  // namespace engine
