// The state of a PhysicsWorld and the steps that work on it (internal to
// the physics module; the contract is physics.h).
//
// physics_world.cpp holds registration, the sync of poses and the queries;
// world_step.cpp the fixed step (bodies, contacts, the solver);
// world_reports.cpp triggers and the reports delivered after each step.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/physics/geometry.h"
#include "platform/physics/physics.h"
#include "platform/physics/static_tree.h"

namespace engine {
namespace physics_detail {

inline constexpr uint32_t kNone = UINT32_MAX;

struct PairKey {
  uint64_t lo = 0, hi = 0;
  bool trigger = false;
  bool operator<(const PairKey& o) const {
    if (lo != o.lo) return lo < o.lo;
    if (hi != o.hi) return hi < o.hi;
    return trigger < o.trigger;
  }
};

struct CachedPoint {
  uint32_t id = 0;
  float normalImpulse = 0;
  Vec3 frictionImpulse{0};
};

struct PairState {
  uint32_t slotLo = kNone, slotHi = kNone;
  bool touching = false;  // contacts: touching; triggers: overlapping (always true when stored)
  float substep = 0;      // substep length the cached impulses were found with (s)
  int cachedCount = 0;
  CachedPoint cached[4];
};

inline Vec3 Perpendicular(Vec3 n) {
  Vec3 other = std::abs(n.x) < 0.57f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  return glm::normalize(glm::cross(n, other));
}

inline Mat3 MaskMatrix(const bool frozen[3]) {
  Mat3 m(0);
  for (int i = 0; i < 3; ++i) m[i][i] = frozen[i] ? 0.0f : 1.0f;
  return m;
}

inline Vec3 Mask(Vec3 v, const bool frozen[3]) {
  for (int i = 0; i < 3; ++i) {
    if (frozen[i]) v[i] = 0;
  }
  return v;
}

// A small list of slot numbers that stays on the stack for typical queries.
class SlotList {
 public:
  void push_back(uint32_t slot) {
    if (size_ < inline_.size()) {
      inline_[size_++] = slot;
      return;
    }
    if (overflow_.empty()) overflow_.assign(inline_.begin(), inline_.end());
    overflow_.push_back(slot);
    ++size_;
  }
  uint32_t* begin() { return overflow_.empty() ? inline_.data() : overflow_.data(); }
  uint32_t* end() { return begin() + size_; }
  size_t size() const { return size_; }

 private:
  std::array<uint32_t, 32> inline_;
  std::vector<uint32_t> overflow_;
  size_t size_ = 0;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  using Manifold = physics_detail::Manifold;
  using PairKey = physics_detail::PairKey;
  using PairState = physics_detail::PairState;
  using SlotList = physics_detail::SlotList;
  using StaticTree = physics_detail::StaticTree;
  using WorldShape = physics_detail::WorldShape;
  static constexpr uint32_t kNone = physics_detail::kNone;

  struct ColliderSlot {
    Collider* collider = nullptr;  // null while the slot is free
    uint32_t generation = 1;
    uint64_t serial = 0;
    bool live = false;
    // Attachment: the body slot, or kNone for a static collider.
    uint32_t body = kNone;
    uint64_t attachEpoch = 0;
    std::vector<const Transform*> chain;
    // Shape as of the last sync.
    bool shapeValid = false;
    uint32_t shapeVersion = 0;
    Mat4 matrix{1};
    WorldShape shape;
    Bounds box;
    int treeItem = -1;
    bool queued = false;  // in movedColliders
    bool listed = false;  // in liveColliders (perhaps no longer live)
  };

  struct BodySlot {
    Rigidbody* body = nullptr;
    bool hasPrevious = false;
    Vec3 previousPosition{0};
    Quat previousRotation = Identity();
    // The local pose the world last left the transform at: a step that reads
    // another knows code moved the body itself (a moving parent carries the
    // body along without changing it).
    bool hasPlaced = false;
    Vec3 placedPosition{0};
    Quat placedRotation = Identity();
    std::vector<uint32_t> colliders;  // live colliders attached to it (sync order)
    // Per step.
    bool dynamic = false;
    Vec3 position0{0};
    Quat rotation0 = Identity();
    Vec3 com0{0};
    Vec3 localCom{0};
    int solverIndex = 0;
    float maxExtent = 0;
  };

  struct SolverBody {
    Vec3 v{0}, w{0};
    Vec3 dp{0};
    Quat dq = Identity();
    Vec3 invMass{0};  // per world axis (0 where frozen or not dynamic)
    Mat3 invInertia{0};
    Vec3 acceleration{0};
    Vec3 angularAcceleration{0};
    float linearDamping = 0, angularDamping = 0;
    bool freezeRotation[3] = {false, false, false};
    bool freezePosition[3] = {false, false, false};
    bool dynamic = false;
  };

  struct ConstraintPoint {
    Vec3 rA{0}, rB{0};
    Vec3 worldPoint{0};
    float baseSeparation = 0;
    float normalMass = 0;
    float tangentMass[2] = {0, 0};
    float normalImpulse = 0;
    float tangentImpulse[2] = {0, 0};
    float maxNormalImpulse = 0;
    float totalNormalImpulse = 0;
    Vec3 totalFriction{0};
    Vec3 approachVelocity{0};  // of B's point relative to A's, before the step
    float approachSpeed = 0;   // its part along the normal (for bounce)
    uint32_t id = 0;
  };

  struct Constraint {
    PairKey key;
    uint32_t slotA = kNone, slotB = kNone;  // A: lower serial
    int bodyA = 0, bodyB = 0;               // solver indices (0 = the fixed world)
    Vec3 normal{0, 1, 0};                   // A towards B
    Vec3 tangent[2];
    float friction = 0, restitution = 0;
    int count = 0;
    ConstraintPoint points[4];
  };

  struct Report {
    enum Kind { TriggerExit, ContactExit, TriggerEnter, ContactEnter, ContactStay, kKinds };
    Kind kind;
    ColliderHandle a, b;
    Ref<Rigidbody> bodyA, bodyB;
    // Contacts only, from A's point of view towards B.
    std::vector<ContactPoint> points;  // normals from A towards B
    Vec3 impulseOnB{0};
    Vec3 velocityOfBRelativeToA{0};
  };

  explicit Impl(Scene& s, PhysicsSettings st) : scene(s), settings(st) {
    for (auto& row : layerMatrix) row = ~0u;
  }

  Scene& scene;
  PhysicsSettings settings;
  int hookId = 0;
  uint32_t layerMatrix[32];

  std::vector<ColliderSlot> colliders;
  std::vector<uint32_t> freeColliders;
  // In the order they went live, and those switched off since the last
  // sync (unlistedLive of them) until it takes them out.
  std::vector<uint32_t> liveColliders;
  size_t unlistedLive = 0;
  uint64_t nextSerial = 1;

  std::vector<BodySlot> bodies;
  std::vector<uint32_t> freeBodies;
  std::vector<uint32_t> liveBodies;
  uint64_t bodyEpoch = 1;

  // Derived from the sync.
  bool membershipDirty = true;
  uint64_t syncedBodyEpoch = 0;
  StaticTree tree;
  std::vector<uint32_t> bodyColliders;  // live colliders on bodies, sync order
  // Colliders whose pose turned stale or whose shape changed since the last
  // sync that re-read poses: a static collider not among them is unchanged
  // and costs nothing per step.
  std::vector<uint32_t> movedColliders;

  std::map<PairKey, PairState> pairs;
  std::vector<SolverBody> solverBodies;
  std::vector<Constraint> constraints;
  std::vector<Report> reports[Report::kKinds];

  bool stepping = false;
  float substepLength = 0;
  mutable int queryDepth = 0;

  bool LayersInteract(const Collider& a, const Collider& b) const {
    return (layerMatrix[a.layer()] >> b.layer()) & 1u;
  }

  // --- registration (physics_world.cpp)
  ColliderHandle Allocate(Collider& c);
  void DropPairsOf(uint32_t slot);
  void SetLive(uint32_t index, bool live);
  void CompactLive();
  void Release(uint32_t index);
  uint32_t AllocateBody(Rigidbody& body);
  void FreeBody(uint32_t index);

  // --- sync (physics_world.cpp)
  bool ChainChanged(const ColliderSlot& slot) const;
  /// The nearest enabled body on the collider's object or its ancestors (as
  /// attachedRigidbody() answers); kNone when there is none or it is not yet
  /// registered. Also records the chain of transforms it looked through.
  uint32_t FindBody(ColliderSlot& slot);
  void RefreshShape(ColliderSlot& slot);
  void NoteMoved(uint32_t index);
  /// Brings attachments, shapes, the tree and the body lists up to date.
  /// `poses`: also re-read colliders whose transform moved (every step); a
  /// query between steps only settles colliders switched on since.
  void Sync(bool poses);
  void SyncForQuery() const;

  // --- queries (physics_world.cpp)
  bool Accepts(const ColliderSlot& s, uint32_t layerMask, bool includeTriggers) const;
  /// Colliders whose bounds meet `box`, in registration order.
  void Candidates(const Bounds& box, uint32_t layerMask, bool includeTriggers, SlotList& out) const;

  // --- the step (world_step.cpp)
  void Step(float dt);
  void PrepareBodies(float dt);
  /// How far the surface of a body may travel this step (units).
  float Reach(const BodySlot& slot, float dt) const;
  bool SolidPair(const ColliderSlot& a, const ColliderSlot& b) const;
  /// Whether another static solid collider lies at `point` (within the seam
  /// tolerance).
  bool Covered(uint32_t boxSlot, Vec3 point) const;
  /// A round shape on the edge of a static box: each face meeting at the
  /// edge is looked at just outside it; a face with a neighbour there is
  /// inside the course's surface. Returns false when the contact lies wholly
  /// inside the surface and should be dropped.
  bool ResolveBoxEdge(Manifold& m, uint32_t boxSlot, const WorldShape& a,
                      const WorldShape& b) const;
  void AddConstraint(uint32_t i, uint32_t j, float margin);
  void FindContacts(float dt);

  // --- the solver (world_step.cpp)
  struct Softness {
    float biasRate = 0, massScale = 1, impulseScale = 0;
  };
  static Vec3 PointVelocity(const SolverBody& b, Vec3 r) { return b.v + glm::cross(b.w, r); }
  /// How far the step has carried the point of a body at `r` from its centre of mass so far.
  static Vec3 PointMove(const SolverBody& b, Vec3 r) { return b.dp + (b.dq * r - r); }
  static float EffectiveMass(const SolverBody& a, const SolverBody& b, Vec3 rA, Vec3 rB, Vec3 dir);
  static void ApplyImpulse(SolverBody& a, SolverBody& b, Vec3 rA, Vec3 rB, Vec3 impulse);
  void PrepareConstraints(float h);
  void IntegrateVelocities(float h);
  void IntegratePositions(float h);
  void WarmStart();
  float CurrentSeparation(const Constraint& c, const ConstraintPoint& p) const;
  void Solve(float h, bool useBias, const Softness& soft);
  void ApplyRestitution();
  void SolveContacts(float dt);
  void FinishBodies();

  // --- triggers and reports (world_reports.cpp)
  bool TriggerPair(const ColliderSlot& a, const ColliderSlot& b) const;
  static bool Overlaps(const WorldShape& a, const WorldShape& b);
  void FindTriggers(std::map<PairKey, PairState>& next);
  Ref<Rigidbody> BodyRef(uint32_t slot) const;
  ColliderHandle HandleOf(uint32_t slot) const { return {slot, colliders[slot].generation}; }
  const Constraint* FindConstraint(const PairKey& key) const;
  void FillContactReport(Report& r, const Constraint& c) const;
  void BuildReports(std::map<PairKey, PairState>& next);
  bool Usable(ColliderHandle h) const;
  /// The objects a report about `self` goes to: its own, and its body's.
  static void Recipients(Collider& self, Rigidbody* body, GameObject* out[2], int& count);
  void Deliver();
};

}  // namespace engine
