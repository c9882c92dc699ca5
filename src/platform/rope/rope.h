// rope: particle ropes that hang, swing, wrap round posts and get pinned.
//
// What it does. A RopeSolver component steps every Rope below it once per
// fixed step, in FramePhase::RopeStep (after the physics step of the same
// fixed step). A rope is a chain of particles (position, velocity, inverse
// mass, radius) held together by links (distance constraints) and bends, and
// simulated with extended position-based dynamics: the step's dt is split
// into `substeps` substeps (fewer for a rope held every few particles that
// carries nothing, see Rope::lastStepSubsteps). Particles collide with the solid colliders of the
// physics module (never with triggers, never with the colliders of a body
// linked to a rope of the same solver, only with layers in the solver's
// layerMask), with Coulomb friction (the collider's coefficient).
//
// Holding particles:
//   ParticleAttachment  holds a group of particles at a target node (the
//                       target drives them);
//   RopeBodyLink        ties a Rigidbody to one particle: while the body is
//                       kinematic (or there is none) its transform leads the
//                       particle; while it is dynamic it follows the particle
//                       (position and velocity are written to the body after
//                       every rope step, as the simulation's own placement),
//                       except in a step for which code moved its transform
//                       (Rigidbody::movedByTransform(): a tween, a
//                       MovePosition; not a moving parent): then it leads, the
//                       particle goes where the code put it, with the
//                       velocity of that motion, and the rope follows. Once
//                       code stops moving it, it follows again;
//   PinBatch            pins particles rigidly (or softly) to colliders at an
//                       offset in the collider's frame; a pin follows its
//                       collider as its object moves. The rope does not push
//                       the collider back.
// A particle held by several of these goes where the last one puts it, in
// this order: body links, pins, attachments. Held particles are infinitely
// heavy for the rest of the rope; over each step they move in a straight
// line from where they are to where they are held.
//   A holder that jumps (a body that has just begun to lead, being just made
//   kinematic or just linked; an attachment with a new target) moves the
//   rope that step without giving it velocity, so snapping a coil into place
//   does not fling the rope. A dynamic body led by code's motion is no jump:
//   its motion is the rope's.
//   A new rigid pin brings its particle onto its target over 0.02 s of game
//   time (one step of the game's clock, a hundred at 1 %).
//   Free particles between two held ones that are farther apart than the
//   rope between them lie straight between them, evenly stretched; once let
//   go, links stretched that way shorten back over about 0.1 s.
//   Damping acts on motion relative to the holders (the held particles
//   around each particle), so a rope carried by a running hand is not
//   dragged back by it.
// An inextensible rope (stretchCompliance 0) is also tethered to its held
// particles, so a heavy end does not stretch it.
//
// Units: world units, seconds of game time, kilograms, newtons. Compliance is
// the inverse of stiffness (units/N; 0 is rigid) and does not depend on the
// step length, so a rope behaves the same at a 0.02 s step and at a 0.0002 s
// step (the game's slow motion runs both the clock and the step at 1 %).
//
// Indices. The solver numbers the particles of all its ropes one after the
// other in the order the ropes were enabled ("solver indices"); a rope's own
// particles are 0 .. particleCount-1 from its start to its end ("particle
// indices"). Each particle is one simplex, so RopeSolver::simplices() maps a
// simplex index to a solver index, and Rope::solverIndices() maps a particle
// index to a solver index. The first rope of a solver starts at solver index
// 0, so for it (and for the usual one rope per solver) both tables are the
// identity: reading either table at an index of the other gives the same
// particle. When a rope is disabled, the ropes after it move down.
//
// Collision report. After every step the solver publishes one report to its
// subscribers: every particle/collider pair whose gap (distance between the
// particle's surface and the collider's surface) is below collisionMargin,
// ordered by simplex index, then by collider handle index, so a particle
// touching two colliders is reported for both, always in the same order. The
// report and its contacts are valid only during the handler call. Handlers
// run in subscription order; one that throws is logged and the next runs.
// Pins added during a report take effect from the next step (mark the rope's
// pin constraints changed).
//
// Ownership. Components are owned by their objects. A rope finds its solver
// among its object and ancestors when it wakes; attachments and links find
// their rope the same way unless it is set. Pin batches are shared
// (std::shared_ptr) between the rope's pin-constraint set and whoever made
// them, and name colliders by ColliderHandle, so nothing dangles when a
// collider, a rope or a solver goes: pins on a collider that has gone are
// dropped quietly. Spans returned by the accessors below are valid until the
// next rope step or until the component is disabled or destroyed.
//
// Settings are read once when the component wakes and checked then: a bad
// value is written to the error log (naming the object and the field) and
// its default is used. Later changes have no effect.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/physics/physics.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/scene.h"

namespace engine {

namespace xpbd {
struct Chain;
}  // namespace xpbd

class Rope;
class ParticleAttachment;
class RopeBodyLink;

// ------------------------------------------------------------------ report

/// One particle near one collider at the end of a step.
struct RopeContact {
  /// Gap between the particle's surface and the collider's surface, units
  /// (centre distance minus particle radius); negative when they overlap.
  float distance = 0;
  /// xyz: the nearest point on the collider's surface, world space; w = 0.
  Vec4 point{0};
  /// Index into RopeSolver::simplices() (one simplex per particle).
  int32_t simplexIndex = 0;
  /// The collider; `collider.index` is its handle index. Look it up with
  /// PhysicsWorld::FindCollider (nullptr once it is gone).
  ColliderHandle collider;
};

/// What the solver publishes once per step; valid only during the call.
struct RopeCollisionReport {
  std::span<const RopeContact> contacts;
};

/// Names one subscription; a default value names none.
struct RopeSubscription {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RopeSubscription&) const = default;
};

// ------------------------------------------------------------------ pins

/// A batch of pin constraints: each pins one rope particle to a collider at an
/// offset in the collider's frame (its object's transform, scale included).
/// Only the first activeConstraintCount() constraints act. A batch changes
/// nothing by itself: it acts once it is in a rope's pin-constraint set and
/// the rope's pin constraints have been marked changed.
class PinBatch {
 public:
  struct Constraint {
    int32_t particle = 0;  // particle index in the rope
    ColliderHandle collider;
    Vec3 offset{0};  // in the collider's frame
    /// Kept for the record: rope particles carry no orientation, so the rest
    /// orientation and the rotational compliance have no effect.
    Quat restOrientation = Identity();
    float linearCompliance = 0;      // units/N; 0 is rigid (negative counts as 0)
    float rotationalCompliance = 0;  // see restOrientation
    /// Newtons: a pin whose particle is pulled harder than this by the rope
    /// breaks (it is deactivated). +infinity never breaks.
    float breakThreshold = 0;
  };

  /// Appends an inactive constraint (raise the active count to use it) and
  /// returns its index. `particle` is a particle index of the rope the batch
  /// goes to; an index out of range is reported and skipped by the solver.
  int AddConstraint(const Constraint& pin);

  int constraintCount() const { return static_cast<int>(constraints_.size()); }
  int activeConstraintCount() const { return activeCount_; }
  /// Clamped to 0 .. constraintCount().
  void SetActiveConstraintCount(int count);
  /// The particle of every constraint, active or not, in constraint order.
  std::span<const int32_t> particleIndices() const { return particleIndices_; }
  /// Constraint `index` (0 .. constraintCount()-1).
  const Constraint& constraint(int index) const { return constraints_.at(index); }

  /// Active count 0; the constraints stay (and keep their particle indices).
  void DeactivateAllConstraints() { activeCount_ = 0; }
  /// Moves active constraint `index` just past the active ones (swapping it
  /// with the last active) and lowers the active count by one.
  void DeactivateConstraint(int index);
  /// Removes every constraint: no constraint, no particle index.
  void Clear();

 private:
  std::vector<Constraint> constraints_;
  std::vector<int32_t> particleIndices_;
  int activeCount_ = 0;
};

/// A rope's pin batches: enumerate and append. Batches are shared with
/// whoever made them; the set keeps them alive while they are in it.
class PinConstraints {
 public:
  /// Appends `batch` (nullptr is a programming error: it asserts).
  void AddBatch(std::shared_ptr<PinBatch> batch);
  /// Removes `batch` if it is in the set; returns whether it was.
  bool RemoveBatch(const PinBatch& batch);
  const std::vector<std::shared_ptr<PinBatch>>& batches() const { return batches_; }
  int batchCount() const { return static_cast<int>(batches_.size()); }

 private:
  std::vector<std::shared_ptr<PinBatch>> batches_;
};

// ------------------------------------------------------------------ solver

struct RopeSolverSettings {
  int32_t substeps = 10;       // per fixed step, 1 .. 64
  Vec3 gravity{0, -9.81f, 0};  // units/s^2
  // 1/s, >= 0: motion relative to the rope's holders (the held particles
  // around each particle; a free rope's centre of mass) falls by
  // e^(-damping * t). A rope carried along by a running hand is not dragged.
  float damping = 2;
  float collisionMargin = 0.05f;     // units: gaps below this are reported, >= 0
  uint32_t layerMask = 0xffffffffu;  // bit n: particles meet colliders of layer n
};

class RopeSolver final : public Component {
 public:
  RopeSolver();
  explicit RopeSolver(const RopeSolverSettings& settings);
  ~RopeSolver() override;

  /// The settings in use (checked once the solver is awake).
  const RopeSolverSettings& settings() const { return settings_; }

  /// Number of particles of all enabled ropes.
  int particleCount() const { return static_cast<int>(simplices_.size()); }
  /// Simplex index -> solver index.
  std::span<const int32_t> simplices() const { return simplices_; }
  /// Enabled ropes, in solver-index order.
  std::vector<Rope*> ropes() const;

  using CollisionHandler =
      std::function<void(RopeSolver& sender, const RopeCollisionReport& report)>;
  /// Adds a handler of the per-step collision report. One subscribed while a
  /// report is being delivered hears from the next step on.
  RopeSubscription SubscribeCollisions(CollisionHandler handler);
  /// Removes a handler (takes effect at once); unknown handles are ignored.
  void UnsubscribeCollisions(RopeSubscription subscription);

  /// One step of `dt` seconds: what the RopeStep hook runs with the scene's
  /// fixed step while the solver is enabled. dt <= 0 or non-finite does nothing.
  void Step(float dt);
  /// Steps run since the solver was created.
  int64_t stepCount() const { return stepCount_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Rope;
  friend void RegisterRopeTypes(TypeRegistry&);
  struct Subscriber {
    uint64_t id;
    CollisionHandler handler;
  };
  struct StepScratch;  // working space of a step, kept between steps

  void CheckSettings();
  void Attach(Rope& rope);
  void Detach(Rope& rope);
  void Relayout();
  void Publish();

  void ReadSubsteps(int32_t v) { settings_.substeps = v; }
  void ReadGravity(Vec3 v) { settings_.gravity = v; }
  void ReadDamping(float v) { settings_.damping = v; }
  void ReadCollisionMargin(float v) { settings_.collisionMargin = v; }
  void ReadLayerMask(int32_t v) { settings_.layerMask = static_cast<uint32_t>(v); }

  RopeSolverSettings settings_;
  std::vector<Ref<Rope>> ropes_;
  std::vector<int32_t> simplices_;
  std::vector<RopeContact> contacts_;
  std::vector<Subscriber> subscribers_;
  uint64_t nextSubscriberId_ = 1;
  int64_t stepCount_ = 0;
  int hookId_ = 0;
  bool checked_ = false;
  bool publishing_ = false;
  std::unique_ptr<StepScratch> scratch_;
};

// ------------------------------------------------------------------ rope

struct RopeSettings {
  int32_t particleCount = 48;    // 2 .. 1024
  float length = 8;              // units, end to end at rest (> 0), unless both end nodes are set
  float radius = 0.05f;          // units, each particle (> 0)
  float mass = 1;                // kg, the whole rope, spread evenly (> 0)
  float stretchCompliance = 0;   // units/N of each link (>= 0; 0 keeps the length)
  float bendCompliance = 0.05f;  // units/N of each bend (>= 0; larger is floppier)
};

/// A rope actor: a chain of particles. When it wakes its particles are laid
/// out in world space on a straight line: from the start node to the end node
/// when both are set (the rope's length is then their distance), otherwise
/// from its own position along its own forward axis for `length` units.
class Rope final : public Component {
 public:
  Rope();
  explicit Rope(const RopeSettings& settings);
  ~Rope() override;

  const RopeSettings& settings() const { return settings_; }
  /// Where the rope is laid out when it wakes (call before it wakes).
  void SetEnds(Transform* start, Transform* end);

  /// The solver stepping this rope, or nullptr.
  RopeSolver* solver() const { return solver_.Get(); }
  int particleCount() const { return settings_.particleCount; }
  /// Particle index -> solver index; empty while the rope is not in a solver.
  std::span<const int32_t> solverIndices() const { return solverIndices_; }

  /// Particle positions from start to end, world space, after the last step
  /// (or as laid out). With radius(), what a renderer draws.
  std::span<const Vec3> positions() const { return positions_; }
  /// Particle velocities, units/s, after the last step.
  std::span<const Vec3> velocities() const { return velocities_; }
  float radius() const { return settings_.radius; }
  /// Rest length of each link, units.
  float linkLength() const { return linkLength_; }

  /// Mass of one particle, kg (0 makes it immovable; negative or non-finite
  /// values are refused with an error line). Takes effect at the next step.
  void SetParticleMass(int particle, float mass);
  float particleMass(int particle) const;
  /// Moves a particle (world) and gives it a velocity, for set-ups and tools.
  void SetParticle(int particle, Vec3 position, Vec3 velocity = Vec3(0));

  /// The substeps the last step took: the solver's count, or fewer while
  /// the rope carries nothing and is held every few particles (a coil held at
  /// the hand: both ends held, no free run longer than 8 particles, no body
  /// following a particle, no pin). Decided before each step from that
  /// step's holders, so the step that opens such a rope is a full one.
  int lastStepSubsteps() const { return stepSubsteps_; }

  PinConstraints& pinConstraints() { return pins_; }
  const PinConstraints& pinConstraints() const { return pins_; }
  /// Makes the solver rebuild the pins from the batches before its next step.
  void SetPinConstraintsDirty() { pinsDirty_ = true; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RopeSolver;
  friend class ParticleAttachment;
  friend class RopeBodyLink;
  friend void RegisterRopeTypes(TypeRegistry&);
  struct Pin;

  std::string Describe() const;
  void CheckSettings();
  void LayOut();
  int ResolveIndex(int particle) const;
  /// Solver side of one step.
  void RebuildPins();
  void PrepareStep(PhysicsWorld* world, double dt);
  void FinishStep(double dt);
  /// Whether both ends are held and no run of free particles between held
  /// ones is longer than a short loop, for the drives of this step.
  bool HeldClose() const;
  /// The substeps this step takes, of the solver's `substeps`: fewer while
  /// the rope is held close and carries nothing (see PrepareStep).
  int SubstepsFor(int substeps) const;

  void ReadParticleCount(int32_t v) { settings_.particleCount = v; }
  void ReadLength(float v) { settings_.length = v; }
  void ReadRadius(float v) { settings_.radius = v; }
  void ReadMass(float v) { settings_.mass = v; }
  void ReadStretchCompliance(float v) { settings_.stretchCompliance = v; }
  void ReadBendCompliance(float v) { settings_.bendCompliance = v; }

  RopeSettings settings_;
  Ref<Transform> startNode_;
  Ref<Transform> endNode_;
  Ref<RopeSolver> solver_;
  bool laidOut_ = false;
  float linkLength_ = 0;
  std::unique_ptr<xpbd::Chain> chain_;
  std::vector<int32_t> solverIndices_;
  std::vector<Vec3> positions_;
  std::vector<Vec3> velocities_;
  std::vector<Ref<ParticleAttachment>> attachments_;
  std::vector<Ref<RopeBodyLink>> bodyLinks_;
  PinConstraints pins_;
  std::vector<Pin> activePins_;
  bool pinsDirty_ = false;
  // A holder jumped this step (see PrepareStep): the step moves the rope but
  // gives it no velocity.
  bool teleported_ = false;
  // Held every few particles, no body following it, no pin: the step may
  // take fewer substeps. Decided in PrepareStep, before the step it is for.
  bool resting_ = false;
  int stepSubsteps_ = 1;  // the substeps of the last step
  bool reportedBadPin_ = false;
  bool reportedNonFinite_ = false;
};

// ------------------------------------------------------------------ holders

/// Holds a group of a rope's particles at a target node's world position.
class ParticleAttachment final : public Component {
 public:
  /// The rope (default: the Rope on this object or its nearest ancestor).
  void SetRope(Rope* rope);
  Rope* rope() const { return rope_.Get(); }
  /// Particle indices of the rope; negative ones count from the end (-1 is
  /// the last). Indices out of range are reported once and skipped.
  void SetParticleGroup(std::vector<int32_t> particles) { particleGroup_ = std::move(particles); }
  const std::vector<int32_t>& particleGroup() const { return particleGroup_; }
  /// The node the group is held at from the next step on; nullptr frees it.
  void SetTarget(Transform* target) { target_ = target; }
  Transform* target() const { return target_.Get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Rope;
  friend void RegisterRopeTypes(TypeRegistry&);
  void Join();
  void Leave();

  Ref<Rope> rope_;
  std::vector<int32_t> particleGroup_;
  Ref<Transform> target_;
  Ref<Rope> joined_;
  const Transform* heldAt_ = nullptr;  // the target of the last step it held
  bool reportedBadIndex_ = false;
};

/// Ties a Rigidbody to one particle of a rope: a kinematic body (or none)
/// leads the particle with its transform's position; a dynamic body follows
/// the particle (its position and velocity are set after every rope step,
/// through Rigidbody::SetSimulatedPosition), but leads it for a step in which
/// the physics step found its transform moved by code (it leads from the
/// position the physics step read, Rigidbody::steppedFromPosition()).
class RopeBodyLink final : public Component {
 public:
  /// The rope (default: the Rope on this object or its nearest ancestor).
  void SetRope(Rope* rope);
  Rope* rope() const { return rope_.Get(); }
  /// Particle index; negative counts from the end (-1 is the last).
  void SetParticle(int32_t particle) { particle_ = particle; }
  int32_t particle() const { return particle_; }
  /// The body (default: the Rigidbody of this object).
  void SetBody(Rigidbody* body) { body_ = body; }
  Rigidbody* body() const;
  /// Whether the body leads the particle now (kinematic or missing).
  bool leads() const;
  /// Whether, in the last rope step, the body was dynamic and led the
  /// particle because code had moved its transform.
  bool ledByTransform() const { return ledByTransform_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Rope;
  friend void RegisterRopeTypes(TypeRegistry&);
  void Join();
  void Leave();

  Ref<Rope> rope_;
  int32_t particle_ = -1;
  Ref<Rigidbody> body_;
  Ref<Rope> joined_;
  bool ledLastStep_ = false;
  bool ledByTransform_ = false;
  bool reportedBadIndex_ = false;
};

/// Registers for data files (fields by these names):
///   RopeSolver          substeps, gravity, damping, collisionMargin,
///                       layerMask (integer bit mask; -1 is every layer)
///   Rope                particleCount, length, radius, mass,
///                       stretchCompliance, bendCompliance, startNode, endNode
///   ParticleAttachment  rope, particleGroup ([indices]), target
///   RopeBodyLink        rope, particle, body
void RegisterRopeTypes(TypeRegistry& registry);

}  // namespace engine
