// physics: rigid bodies, colliders, trigger volumes and contact reports.
//
// Units: world units (metre-like), seconds of game time, kilograms for mass,
// newtons (kg * units / s^2) for forces, radians per second for angular
// velocity. Gravity defaults to (0, -9.81, 0) units/s^2.
//
// Who owns what. Rigidbody and the colliders are components, owned by their
// GameObject. The scene's PhysicsWorld (scene.Module<PhysicsWorld>()) owns
// the simulation state and is created on first use; components find it
// through their scene, so nothing here is global. A collider takes part in
// the world while it is enabled and its object is active (OnEnable /
// OnDisable); a disabled collider or an inactive object takes part in
// nothing and produces no leave or exit report.
//
// Bodies and colliders. A collider belongs to the nearest enabled Rigidbody
// on its object or its ancestors (attachedRigidbody()); a collider without
// one is static. Colliders of one body never collide with each other.
//   dynamic body    integrated by the world (gravity, forces, contacts);
//   kinematic body  moved only through its transform; the world measures the
//                   velocity of that motion and uses it against dynamic bodies;
//   static collider moved only through its transform, velocity zero.
// Solid contacts are made between a dynamic body and anything solid (static,
// kinematic or dynamic); a kinematic body against a static collider or
// another kinematic body makes no solid contact. Trigger colliders never push.
//
// One fixed step (Step, run by the scene's PhysicsStep phase):
//   1. every body's and collider's pose is read from its transform, so code
//      that moved a transform since the last step is seen (teleports too);
//      a body whose local pose differs from where the world last left it is marked
//      movedByTransform() for the step (see Rigidbody);
//   2. dynamic bodies get gravity, the forces and velocity changes added since
//      the last step, and drag; frozen axes are held;
//   3. contacts are found (looking ahead by the distance bodies can travel, so fast ones do not
//   tunnel) and
//      solved with friction, no bounce by default, and gentle push-out;
//   4. poses are written back to the transforms of dynamic bodies;
//   5. the step's reports are collected, then delivered (see Reports).
//
// Reports, after each step, through GameObject::SendTriggerEnter/Exit and
// SendCollisionEnter/Stay/Exit to the object of each collider of the pair and
// also to its body's object when the collider sits on a child of the body:
//   trigger  a trigger collider and any other collider, at least one of them on
//            a body: Enter once when overlap begins, Exit once when it ends.
//   contact  Enter when touching begins, Stay every later step while touching,
//            Exit when it ends (also when a body turns kinematic).
// Order within a step is fixed: trigger exits, contact exits, trigger enters,
// contact enters, contact stays; within each group pairs go in the order
// their colliders were first registered. A hook may destroy objects, switch
// colliders or change bodies: reports are gathered before any is delivered,
// and a report whose collider is no longer enabled and active is skipped.
// Changes to bodies made by a hook take effect at the next step.
//
// Pointers handed out (Collider* from queries, Collision during a hook) are
// valid for the current frame at least; keep a ColliderHandle (checked with
// FindCollider) or a Ref<> for longer.
//
// Queries (Raycast, OverlapSphere, QueryBounds) see colliders' poses as of the
// last step, plus colliders switched on since. Distance(), bounds() and
// worldShape() read a collider's transform at the time of the call; each
// collider keeps the shape it last placed and reuses it while its transform
// and shape are unchanged, so probing a collider that stands still costs a
// comparison and the distance itself. A caller that probes a few colliders
// many times (a rope's substeps) can take their WorldShape values once and
// probe those instead.
//
// Limits: sized for a game course, a few hundred static colliders (kept in a
// tree) and a handful of bodies (paired with each other one by one). A round
// shape running over the seam between two static boxes (flush, or apart or
// out of line by up to 0.05 units) is held by the face, not the edge, so
// courses may be built from many boxes. Poses of dynamic bodies follow the
// transforms' world pose; non-uniform scale under rotated parents is read as
// an unsheared box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/math/math.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/scene.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

/// How AddForce / AddTorque values are read.
enum class ForceMode {
  Force,          // newtons, spread over the next step (mass matters)
  Acceleration,   // units/s^2, spread over the next step (mass ignored)
  Impulse,        // newton-seconds, applied at once (mass matters)
  VelocityChange  // units/s, applied at once (mass ignored)
};

/// An axis-aligned box in world space.
struct Bounds {
  Vec3 min{0};
  Vec3 max{0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  bool Contains(Vec3 p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y &&
           p.z <= max.z;
  }
  bool Intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
  }
  /// Grown by `amount` on every side.
  Bounds Expanded(float amount) const { return {min - Vec3(amount), max + Vec3(amount)}; }
  void Encapsulate(const Bounds& o) {
    min = glm::min(min, o.min);
    max = glm::max(max, o.max);
  }
  static Bounds FromCenterSize(Vec3 center, Vec3 size) {
    return {center - size * 0.5f, center + size * 0.5f};
  }
};

/// Names a collider in the world's registry. Stable while the collider exists
/// (enabled or not); once it is destroyed, FindCollider answers nullptr and
/// the slot's generation moves on, so an old handle never names a new collider.
struct ColliderHandle {
  uint32_t index = UINT32_MAX;
  uint32_t generation = 0;
  bool valid() const { return index != UINT32_MAX; }
  bool operator==(const ColliderHandle&) const = default;
};

/// Signed distance from a point to a collider's surface.
struct ShapeDistance {
  float distance = 0;    // negative inside
  Vec3 point{0};         // nearest point on the surface, world
  Vec3 normal{0, 1, 0};  // outward surface normal at `point` (unit)
};

/// A collider's shape placed in world space at one moment (see
/// Collider::worldShape()). A plain value: it does not follow the collider
/// afterwards, and probing it reads no transform. Either an oriented box
/// (centre, unit axes as columns, half extents) or a rounded segment (ends a
/// and b, equal for a sphere, and radius).
struct WorldShape {
  enum class Kind : uint8_t { Round, Box } kind = Kind::Round;
  Vec3 center{0};    // world
  Mat3 axes{1};      // box only
  Vec3 half{0};      // box only, units
  Vec3 a{0}, b{0};   // round only, world
  float radius = 0;  // round only, units

  static WorldShape Sphere(Vec3 center, float radius);
  static WorldShape Capsule(Vec3 a, Vec3 b, float radius);
  static WorldShape Box(Vec3 center, const Mat3& axes, Vec3 half);

  /// World axis-aligned bounds.
  Bounds bounds() const;
  /// Largest distance of any surface point from `center`.
  float extent() const;
  /// Signed distance from `worldPoint` to the surface, as
  /// PhysicsWorld::Distance answers for the collider it was taken from.
  ShapeDistance Distance(Vec3 worldPoint) const;
};

/// Which colliders a ray sees: those on a layer of `layerMask`, triggers only
/// when asked.
struct QueryFilter {
  uint32_t layerMask = ~0u;
  bool includeTriggers = false;
};

struct RaycastHit {
  class Collider* collider = nullptr;
  Vec3 point{0};
  Vec3 normal{0, 1, 0};
  float distance = 0;  // along the ray from its origin
};

struct ContactPoint {
  Vec3 point{0};         // world, midway between the two surfaces
  Vec3 normal{0, 1, 0};  // unit, from the other collider towards this one
  float separation = 0;  // negative when the shapes overlap
};

/// What a contact hook is told. Valid only during the hook call.
struct Collision {
  // The OTHER side.
  class Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;    // nullptr for a static collider
  GameObject* gameObject = nullptr;  // the other collider's object
  // This side.
  class Collider* thisCollider = nullptr;
  /// Velocity of the other side relative to this one at the first contact
  /// point, units/s: as they met (before this step's contact pushes) for an
  /// enter or a stay; as they parted for an exit (zero once far apart).
  Vec3 relativeVelocity{0};
  /// Total impulse the contact gave this side during the step, N*s.
  Vec3 impulse{0};
  /// Empty in an exit report.
  std::vector<ContactPoint> contacts;
};

/// Wrappers for values read from data files that must satisfy a rule; an
/// out-of-range value is a ReadError naming the file and the place.
namespace physics_data {
struct PositiveNumber {
  float value = 0;
};  // > 0
struct NonNegativeNumber {
  float value = 0;
};  // >= 0
struct NonNegativeVec3 {
  Vec3 value{0};
};  // every component >= 0
struct AxisIndex {
  int32_t value = 1;
};  // 0, 1 or 2
struct LayerIndex {
  int32_t value = 0;
};  // 0..31
struct UnitNumber {
  float value = 0;
};  // 0..1
struct AxisFlags {
  bool value[3] = {false, false, false};
};  // [x, y, z] booleans
}  // namespace physics_data

// ------------------------------------------------------------------ Rigidbody

/// A body whose pose is its object's transform. Mass must be > 0; rejected
/// values (non-positive, non-finite) leave the old one and log an error.
class Rigidbody : public Component {
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  /// Kilograms (default 1).
  float mass() const { return mass_; }
  void SetMass(float mass);

  /// Linear velocity, units/s. For a kinematic body: the velocity of its
  /// transform's motion over the last step (setting it has no effect there).
  Vec3 velocity() const { return velocity_; }
  void SetVelocity(Vec3 velocity);
  /// Radians per second, world axes.
  Vec3 angularVelocity() const { return angularVelocity_; }
  void SetAngularVelocity(Vec3 angularVelocity);

  /// Kinematic bodies are moved only through their transform.
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use) { useGravity_ = use; }

  /// Linear damping, 1/s (default 0): velocity *= 1 / (1 + drag * dt).
  float drag() const { return drag_; }
  void SetDrag(float drag);
  /// Angular damping, 1/s (default 0.05).
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);

  /// Frozen rotation about the world x, y, z axes: contacts and torques
  /// cause no spin about them, and spin about them is removed.
  void SetFreezeRotation(bool x, bool y, bool z);
  bool freezeRotationX() const { return freezeRotation_[0]; }
  bool freezeRotationY() const { return freezeRotation_[1]; }
  bool freezeRotationZ() const { return freezeRotation_[2]; }
  /// Frozen motion along the world x, y, z axes.
  void SetFreezePosition(bool x, bool y, bool z);
  bool freezePositionX() const { return freezePosition_[0]; }
  bool freezePositionY() const { return freezePosition_[1]; }
  bool freezePositionZ() const { return freezePosition_[2]; }

  /// `force` in world axes; see ForceMode. Ignored on a kinematic body.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// `localForce` in the body's own axes (z is forward).
  void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
  /// `torque` in world axes (N*units for Force; rad/s^2 for Acceleration,
  /// N*units*s for Impulse, rad/s for VelocityChange).
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);

  /// Velocity of the body's material at a world point: v + w x (p - com).
  Vec3 GetPointVelocity(Vec3 worldPoint) const;
  /// The same at a point given in the body's local frame.
  Vec3 GetRelativePointVelocity(Vec3 localPoint) const;

  /// Centre of mass in the body's local frame (from its solid colliders,
  /// weighted by volume; the origin when it has none). Updated each step.
  Vec3 centerOfMass() const { return centerOfMass_; }
  Vec3 worldCenterOfMass() const;

  /// The transform's world pose, for convenience.
  Vec3 position() const { return transform().position(); }
  Quat rotation() const { return transform().rotation(); }
  /// Sets the transform's world pose (a teleport; a kinematic body gets the
  /// velocity of the move at the next step).
  void MovePosition(Vec3 position) { transform().SetPosition(position); }
  void MoveRotation(Quat rotation) { transform().SetRotation(rotation); }

  /// Whether the last step found this body moved by code: the local pose it
  /// read from the transform differed from where the world last left it
  /// (where a step wrote a dynamic body or read a kinematic one, or where
  /// SetSimulatedPosition put it). A moving parent only carries the body and
  /// does not count; poses are compared bit for bit. A body's first step does not count (nothing
  /// placed it before). Set by every step, cleared by SetSimulatedPosition; false while
  /// unregistered.
  bool movedByTransform() const { return movedByTransform_; }
  /// The world position the last step read from the transform: where code
  /// had put the body when movedByTransform() (a dynamic body has moved on
  /// by that step since).
  Vec3 steppedFromPosition() const { return steppedFromPosition_; }
  /// Sets the transform's world position the way a simulation coupled to
  /// this body places it (a rope whose particle the body follows): unlike
  /// MovePosition, the next step does not count it as code moving the body.
  /// The rotation is kept. A non-finite position is refused (error line).
  void SetSimulatedPosition(Vec3 position);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend void RegisterPhysicsTypes(TypeRegistry&);
  void ReadMass(physics_data::PositiveNumber m) { mass_ = m.value; }
  void ReadDrag(physics_data::NonNegativeNumber d) { drag_ = d.value; }
  void ReadAngularDrag(physics_data::NonNegativeNumber d) { angularDrag_ = d.value; }
  void ReadFreezeRotation(physics_data::AxisFlags axes);
  void ReadFreezePosition(physics_data::AxisFlags axes);
  void Reject(const char* field, float value, const char* rule) const;

  float mass_ = 1;
  Vec3 velocity_{0};
  Vec3 angularVelocity_{0};
  bool isKinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool freezeRotation_[3] = {false, false, false};
  bool freezePosition_[3] = {false, false, false};
  // Added since the last step; consumed by it.
  Vec3 linearAcceleration_{0};   // units/s^2 over the step (Force / mass, Acceleration)
  Vec3 linearDeltaV_{0};         // units/s at once (Impulse / mass, VelocityChange)
  Vec3 torque_{0};               // N*units over the step
  Vec3 angularAcceleration_{0};  // rad/s^2 over the step
  Vec3 angularImpulse_{0};       // N*units*s at once
  Vec3 angularDeltaV_{0};        // rad/s at once
  Vec3 centerOfMass_{0};
  bool movedByTransform_ = false;
  Vec3 steppedFromPosition_{0};
  PhysicsWorld* world_ = nullptr;  // set while registered
  uint32_t slot_ = UINT32_MAX;     // the world's record of this body
};

// ------------------------------------------------------------------ colliders

/// Base of the three shapes. The enabled switch is Component::SetEnabled.
class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  /// Centre of the shape in the object's local frame (scaled with it).
  Vec3 center() const { return center_; }
  void SetCenter(Vec3 center);
  /// 0..31; queries filter by a mask of layers (bit `layer`). Out-of-range
  /// values are refused with an error line.
  int layer() const { return layer_; }
  void SetLayer(int layer);
  /// Friction coefficient (default 0.6); a pair uses sqrt(a * b), so 0 on
  /// either side makes the pair frictionless.
  float friction() const { return friction_; }
  void SetFriction(float friction);
  /// Restitution 0..1 (default 0, no bounce); a pair uses the larger.
  float bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);

  /// The nearest enabled Rigidbody on this object or its ancestors.
  Rigidbody* attachedRigidbody() const;
  /// This collider's registry handle (allocated on first use).
  ColliderHandle handle() const;
  /// World axis-aligned bounds of the shape, from the transform now.
  Bounds bounds() const;
  /// The shape as the transform places it now (cached while the transform
  /// and the shape are unchanged).
  WorldShape worldShape() const { return PlacedShape(); }
  /// Nearest point of the shape (surface or inside) to `worldPoint`; the
  /// point itself when it is inside.
  Vec3 ClosestPoint(Vec3 worldPoint) const;
  /// Signed distance and nearest surface point; see PhysicsWorld::Distance.
  ShapeDistance Distance(Vec3 worldPoint) const;

  enum class Shape { Box, Sphere, Capsule };
  Shape shape() const { return shape_; }

 protected:
  explicit Collider(Shape shape) : shape_(shape) {}
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTransformChanged() override;
  /// Called by the shapes' setters: the world re-reads the shape.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend void RegisterPhysicsTypes(TypeRegistry&);
  void ReadLayer(physics_data::LayerIndex layer) { layer_ = layer.value; }
  void ReadFriction(physics_data::NonNegativeNumber f) { friction_ = f.value; }
  void ReadBounciness(physics_data::UnitNumber b) { bounciness_ = b.value; }
  const WorldShape& PlacedShape() const;

  Shape shape_;
  bool isTrigger_ = false;
  Vec3 center_{0};
  int layer_ = 0;
  float friction_ = 0.6f;
  float bounciness_ = 0;
  uint32_t shapeVersion_ = 0;
  mutable PhysicsWorld* world_ = nullptr;  // set once a handle is allocated
  mutable ColliderHandle handle_;
  // The shape last placed, and what it was placed from: the transform's world
  // matrix and rotation (bit for bit) and the shape version.
  mutable WorldShape placed_;
  mutable Mat4 placedMatrix_{0};
  mutable Quat placedRotation_{0, 0, 0, 0};
  mutable uint32_t placedVersion_ = 0;
  mutable bool placedValid_ = false;
};

/// A box of `size` (full edge lengths, local units) around center().
class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Shape::Box) {}
  Vec3 size() const { return size_; }
  /// Every component >= 0; refused otherwise (error line).
  void SetSize(Vec3 size);

 private:
  friend void RegisterPhysicsTypes(TypeRegistry&);
  void ReadSize(physics_data::NonNegativeVec3 s) {
    size_ = s.value;
    ShapeChanged();
  }
  Vec3 size_{1};
};

/// A sphere; its world radius is radius() times the largest absolute scale.
class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(Shape::Sphere) {}
  float radius() const { return radius_; }
  void SetRadius(float radius);

 private:
  friend void RegisterPhysicsTypes(TypeRegistry&);
  void ReadRadius(physics_data::NonNegativeNumber r) {
    radius_ = r.value;
    ShapeChanged();
  }
  float radius_ = 0.5f;
};

/// A capsule along local axis `direction` (0 x, 1 y, 2 z): total `height`
/// tip to tip (a height below 2 * radius gives a sphere), round ends of
/// `radius`. Scale: height by the scale along the axis, radius by the larger
/// of the other two.
class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(Shape::Capsule) {}
  float radius() const { return radius_; }
  void SetRadius(float radius);
  float height() const { return height_; }
  void SetHeight(float height);
  int direction() const { return direction_; }
  void SetDirection(int direction);

 private:
  friend void RegisterPhysicsTypes(TypeRegistry&);
  void ReadRadius(physics_data::NonNegativeNumber r) {
    radius_ = r.value;
    ShapeChanged();
  }
  void ReadHeight(physics_data::NonNegativeNumber h) {
    height_ = h.value;
    ShapeChanged();
  }
  void ReadDirection(physics_data::AxisIndex d) {
    direction_ = d.value;
    ShapeChanged();
  }
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

// ------------------------------------------------------------------ world

/// Tuning of the solver; the defaults suit the game. Checked once when the
/// world is made (a bad value is logged and its default used).
struct PhysicsSettings {
  Vec3 gravity{0, -9.81f, 0};       // units/s^2
  int substeps = 4;                 // solver substeps per fixed step, 1..16
  int relaxIterations = 1;          // velocity passes without push-out per substep, 0..8
  float contactHertz = 30;          // stiffness of contact push-out, 1/s (game time)
  float contactDampingRatio = 10;   // damping of push-out (no unit)
  float maxPushOutSpeed = 3;        // fastest push-out of overlapping shapes, units/s
  float touchDistance = 0.01f;      // gap up to which shapes count as touching, units
  float lookAheadDistance = 0.04f;  // contact look-ahead on top of motion, units
  float bounceThreshold = 1;        // closing speed below which nothing bounces, units/s
};

class PhysicsWorld {
 public:
  /// Hooks FramePhase::PhysicsStep of `scene`.
  explicit PhysicsWorld(Scene& scene);
  PhysicsWorld(Scene& scene, PhysicsSettings settings);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 gravity() const;
  void SetGravity(Vec3 gravity);
  const PhysicsSettings& settings() const;

  /// The collider a handle names, or nullptr once it is gone (enabled or not).
  Collider* FindCollider(ColliderHandle handle) const;

  /// Signed distance from `worldPoint` to `collider`'s surface, read from its
  /// transform now (for rope particles and other point probes).
  static ShapeDistance Distance(const Collider& collider, Vec3 worldPoint);

  /// Calls `visit` for every enabled collider whose bounds meet `bounds` and
  /// whose layer is in `layerMask`, triggers only if `includeTriggers`, in a
  /// fixed order. `visit` must not switch colliders on or off (those switched
  /// during the walk may or may not be visited).
  void QueryBounds(const Bounds& bounds, uint32_t layerMask, bool includeTriggers,
                   const std::function<void(Collider&)>& visit) const;
  /// The same colliders in the same order, written to `found` (cleared
  /// first), for callers that query every step and keep the vector.
  void QueryBounds(const Bounds& bounds, uint32_t layerMask, bool includeTriggers,
                   std::vector<Collider*>& found) const;
  /// Nearest hit along the ray within `maxDistance`; colliders that contain
  /// the origin are not hit. `direction` need not be unit (zero hits nothing).
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
               const QueryFilter& filter = {}) const;
  /// Every collider that overlaps the sphere, in a fixed order.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = ~0u,
                                       bool includeTriggers = false) const;

  /// One fixed step of `dt` seconds (what the PhysicsStep hook runs with the
  /// scene's fixedDeltaTime). Values <= 0 or non-finite do nothing.
  void Step(float dt);

  /// Layers whose colliders neither touch nor trigger each other (all pairs
  /// interact by default). Queries are filtered by their own masks instead.
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;

  /// Number of pairs currently touching (contacts) / overlapping (triggers).
  size_t contactPairCount() const;
  size_t triggerPairCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;

  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Release(Collider& collider);
  /// The collider's pose turned stale or its shape changed.
  void NoteMoved(const Collider& collider);
  ColliderHandle Allocate(const Collider& collider);
  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);
  /// Records the body's transform pose as the world's own placement.
  void NotePlaced(const Rigidbody& body);

  std::unique_ptr<Impl> impl_;
};

/// Registers Rigidbody, BoxCollider, SphereCollider and CapsuleCollider and
/// their fields for data files:
///   Rigidbody: mass (> 0), drag, angularDrag (>= 0), useGravity, isKinematic,
///              velocity, angularVelocity, freezeRotation / freezePosition
///              ([x, y, z] booleans)
///   every collider: isTrigger, center, layer (0..31), friction (>= 0),
///              bounciness (0..1); "enabled" is the loader's
///   BoxCollider: size; SphereCollider: radius; CapsuleCollider: radius,
///              height, direction (0, 1 or 2)
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
