// The fixed step: reads body poses and mass from their colliders, finds
// contacts, solves them and writes the poses back (see physics_world.cpp for
// the approach as a whole).
//
// The solver is a soft step. Each step is cut into substeps; in each one,
// velocities get gravity and forces, the impulses accumulated so far are
// applied again (warm start), contacts are solved with a spring-damper
// push-out (stiffness contactHertz, capped at a quarter of the substep rate
// so very short steps stay stable), positions advance, and a relax pass
// without push-out takes the push-out speed back out. Contact separations are
// updated from the bodies' motion within the step rather than recomputed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/physics/world_state.h"

namespace engine {

using physics_detail::kNone;
using physics_detail::Mask;
using physics_detail::MaskMatrix;
using physics_detail::Perpendicular;

namespace {
// Contacts on a box edge count as a seam when another static collider is
// this close to the contact point (units).
constexpr float kSeamTolerance = 0.05f;
// Inertia of a body without solid colliders: a sphere of this radius (units).
constexpr float kDefaultInertiaRadius = 0.5f;
}  // namespace

// ---------------------------------------------------------------- bodies

void PhysicsWorld::Impl::PrepareBodies(float dt) {
  // Mass and pose are read anew each step. One SolverBody is pushed per live body and its index
  // kept in solverIndex, which Reach, AddConstraint and FinishBodies use, so this has to run
  // before them.
  solverBodies.assign(1, SolverBody{});  // index 0: the fixed world
  for (uint32_t b : liveBodies) {
    BodySlot& slot = bodies[b];
    Rigidbody& rb = *slot.body;
    const Transform& t = rb.transform();
    slot.position0 = t.position();
    slot.rotation0 = t.rotation();
    slot.dynamic = !rb.isKinematic_;
    const Vec3 localPosition = t.localPosition();
    const Quat localRotation = t.localRotation();
    // The comparison is bit for bit with the local pose FinishBodies read back after placing the
    // body, so rounding in that placement cannot pass for a move made by other code. Before the
    // first placement the flag stays false.
    rb.movedByTransform_ =
        slot.hasPlaced && (std::memcmp(&localPosition, &slot.placedPosition, sizeof(Vec3)) != 0 ||
                           std::memcmp(&localRotation, &slot.placedRotation, sizeof(Quat)) != 0);
    rb.steppedFromPosition_ = slot.position0;

    // Mass properties from the solid colliders, by volume, in world axes:
    // one pass for the centre of mass, a second for the inertia about it.
    float totalVolume = 0;
    Vec3 weighted(0);
    for (uint32_t c : slot.colliders) {
      const ColliderSlot& cs = colliders[c];
      if (cs.collider->isTrigger()) continue;
      float volume;
      Mat3 partInertia;
      physics_detail::ShapeMass(cs.shape, volume, partInertia);
      totalVolume += volume;
      weighted += cs.shape.center * volume;
    }
    const float mass = rb.mass_;
    Vec3 com = slot.position0;
    // The formula 2/5 m r^2 for a solid sphere: a mass of 2 gives 2 * 0.4 * 0.25 = 0.2 on each
    // axis. It stands when the body has no solid volume.
    Mat3 inertia(mass * 0.4f * kDefaultInertiaRadius * kDefaultInertiaRadius);
    if (totalVolume > 1e-9f) {
      com = weighted / totalVolume;
      float density = mass / totalVolume;
      inertia = Mat3(0);
      for (uint32_t c : slot.colliders) {
        const ColliderSlot& cs = colliders[c];
        if (cs.collider->isTrigger()) continue;
        float volume;
        Mat3 partInertia;
        physics_detail::ShapeMass(cs.shape, volume, partInertia);
        Vec3 d = cs.shape.center - com;
        float pm = density * volume;
        // Parallel axis theorem: each part's own inertia is shifted to the common centre of mass.
        // A part at d = (2, 0, 0) adds 4 * pm about y and z and nothing about x.
        inertia += partInertia * density + pm * (Mat3(glm::dot(d, d)) - glm::outerProduct(d, d));
      }
    }
    slot.com0 = com;
    slot.localCom = glm::inverse(slot.rotation0) * (com - slot.position0);
    slot.maxExtent = 0;
    for (uint32_t c : slot.colliders) {
      const WorldShape& shape = colliders[c].shape;
      slot.maxExtent = std::max(slot.maxExtent, glm::length(shape.center - com) + shape.extent());
    }

    SolverBody sb;
    sb.dynamic = slot.dynamic;
    for (int i = 0; i < 3; ++i) {
      sb.freezeRotation[i] = rb.freezeRotation_[i];
      sb.freezePosition[i] = rb.freezePosition_[i];
    }
    if (slot.dynamic) {
      Mat3 invI = std::abs(glm::determinant(inertia)) > 1e-30f ? glm::inverse(inertia) : Mat3(0);
      Mat3 mask = MaskMatrix(sb.freezeRotation);
      // Masking on both sides clears the row and the column of a frozen axis, so a torque about it
      // turns nothing and other torques do not leak into it.
      sb.invInertia = mask * invI * mask;
      sb.invMass = Mask(Vec3(1.0f / mass), sb.freezePosition);
      // Queued velocity changes and impulses go in at once; accelerations are only stored, for
      // IntegrateVelocities to spread over the substeps.
      sb.v = rb.velocity_ + rb.linearDeltaV_;
      sb.w = rb.angularVelocity_ + sb.invInertia * rb.angularImpulse_ + rb.angularDeltaV_;
      sb.acceleration = rb.linearAcceleration_ + (rb.useGravity_ ? settings.gravity : Vec3(0));
      sb.angularAcceleration = sb.invInertia * rb.torque_ + rb.angularAcceleration_;
      sb.v = Mask(sb.v, sb.freezePosition);
      sb.w = Mask(sb.w, sb.freezeRotation);
      sb.acceleration = Mask(sb.acceleration, sb.freezePosition);
      sb.angularAcceleration = Mask(sb.angularAcceleration, sb.freezeRotation);
      sb.linearDamping = rb.drag_;
      sb.angularDamping = rb.angularDrag_;
    } else if (slot.hasPrevious) {
      // Kinematic: the velocity of the transform's motion since last step.
      Vec3 previousCom = slot.previousPosition + slot.previousRotation * slot.localCom;
      sb.v = (com - previousCom) / dt;
      Quat dq = slot.rotation0 * glm::inverse(slot.previousRotation);
      // q and -q are the same rotation; the one with w >= 0 is the shorter way round, so a turn of
      // 350 degrees is read as 10 degrees the other way.
      if (dq.w < 0) dq = -dq;
      float sinHalf = glm::length(Vec3(dq.x, dq.y, dq.z));
      if (sinHalf > 1e-7f) {
        float angle = 2.0f * std::atan2(sinHalf, dq.w);
        sb.w = Vec3(dq.x, dq.y, dq.z) / sinHalf * (angle / dt);
      }
    }
    rb.linearDeltaV_ = rb.linearAcceleration_ = rb.torque_ = Vec3(0);
    rb.angularAcceleration_ = rb.angularImpulse_ = rb.angularDeltaV_ = Vec3(0);
    slot.solverIndex = int(solverBodies.size());
    solverBodies.push_back(sb);
  }
}

float PhysicsWorld::Impl::Reach(const BodySlot& slot, float dt) const {
  const SolverBody& sb = solverBodies[slot.solverIndex];
  // The larger of the speed now and at the step's end is taken, so a body sped up or slowed down
  // by forces is covered. With a steady 10 units/s, a spin of 5 rad/s, maxExtent 0.5 and dt 0.02
  // the reach is 0.2 + 0.05 = 0.25.
  Vec3 predicted = sb.v + sb.acceleration * dt;
  float linear = std::max(glm::length(sb.v), glm::length(predicted)) * dt;
  float angular = glm::length(sb.w + sb.angularAcceleration * dt) * dt * slot.maxExtent;
  return linear + angular;
}

// ---------------------------------------------------------------- contacts

bool PhysicsWorld::Impl::SolidPair(const ColliderSlot& a, const ColliderSlot& b) const {
  if (a.collider->isTrigger() || b.collider->isTrigger()) return false;
  if (a.body == b.body) return false;  // same body, or both static
  // At least one side must be able to give way, so kinematic against static or kinematic makes no
  // constraint. The flags come from PrepareBodies.
  bool aDynamic = a.body != kNone && bodies[a.body].dynamic;
  bool bDynamic = b.body != kNone && bodies[b.body].dynamic;
  if (!aDynamic && !bDynamic) return false;
  return LayersInteract(*a.collider, *b.collider);
}

bool PhysicsWorld::Impl::Covered(uint32_t boxSlot, Vec3 point) const {
  bool covered = false;
  Bounds probe = Bounds{point, point}.Expanded(kSeamTolerance);
  tree.Query(probe, [&](uint32_t other) {
    if (covered || other == boxSlot) return;
    const ColliderSlot& s = colliders[other];
    if (!s.live || s.collider->isTrigger()) return;
    if (physics_detail::SignedDistance(s.shape, point).distance < 0.5f * kSeamTolerance)
      covered = true;
  });
  return covered;
}

void PhysicsWorld::Impl::AddConstraint(uint32_t i, uint32_t j, float margin) {
  const ColliderSlot* a = &colliders[i];
  const ColliderSlot* b = &colliders[j];
  // The lower serial becomes A before colliding, because the normal runs from A to B and the key
  // must match the one stored in pairs last step.
  if (b->serial < a->serial) {
    std::swap(a, b);
    std::swap(i, j);
  }
  Manifold m = physics_detail::Collide(a->shape, b->shape, margin);
  if (m.count == 0) return;
  if (m.boxEdgeSide >= 0) {
    uint32_t boxSlot = m.boxEdgeSide == 0 ? i : j;
    if (colliders[boxSlot].body == kNone && !ResolveBoxEdge(m, boxSlot, a->shape, b->shape)) return;
  }
  Constraint c;
  c.key = {a->serial, b->serial, false};
  c.slotA = i;
  c.slotB = j;
  c.bodyA = a->body == kNone ? 0 : bodies[a->body].solverIndex;
  c.bodyB = b->body == kNone ? 0 : bodies[b->body].solverIndex;
  c.normal = m.normal;
  c.tangent[0] = Perpendicular(m.normal);
  c.tangent[1] = glm::cross(m.normal, c.tangent[0]);
  // The geometric mean: 0.4 and 0.9 give 0.6, and one frictionless side makes the pair
  // frictionless. Bounciness takes the larger value instead.
  c.friction = std::sqrt(a->collider->friction() * b->collider->friction());
  c.restitution = std::max(a->collider->bounciness(), b->collider->bounciness());
  c.count = m.count;
  Vec3 comA = a->body == kNone ? Vec3(0) : bodies[a->body].com0;
  Vec3 comB = b->body == kNone ? Vec3(0) : bodies[b->body].com0;
  for (int k = 0; k < m.count; ++k) {
    ConstraintPoint& p = c.points[k];
    p.worldPoint = m.points[k].point;
    // Arms run from the centre of mass, about which the solver turns bodies. The fixed world has
    // no velocity and no inverse mass, so its arm can be zero.
    p.rA = a->body == kNone ? Vec3(0) : p.worldPoint - comA;
    p.rB = b->body == kNone ? Vec3(0) : p.worldPoint - comB;
    p.baseSeparation = m.points[k].separation;
    p.id = m.points[k].id;
  }
  constraints.push_back(c);
}

void PhysicsWorld::Impl::FindContacts(float dt) {
  constraints.clear();
  const float base = settings.lookAheadDistance;
  for (size_t n = 0; n < bodyColliders.size(); ++n) {
    uint32_t i = bodyColliders[n];
    const ColliderSlot& a = colliders[i];
    if (a.collider->isTrigger()) continue;
    const BodySlot& bodyA = bodies[a.body];
    float reachA = Reach(bodyA, dt);
    if (bodyA.dynamic) {
      float margin = base + reachA;
      tree.Query(a.box.Expanded(margin), [&](uint32_t j) {
        if (SolidPair(a, colliders[j])) AddConstraint(i, j, margin);
      });
    }
    for (size_t m = n + 1; m < bodyColliders.size(); ++m) {
      uint32_t j = bodyColliders[m];
      const ColliderSlot& b = colliders[j];
      if (!SolidPair(a, b)) continue;
      float margin = base + reachA + Reach(bodies[b.body], dt);
      if (a.box.Expanded(margin).Intersects(b.box)) AddConstraint(i, j, margin);
    }
  }
  // Sorted by serials, so the solver, whose result depends on the order, does not depend on how
  // the pairs were found. The binary search in FindConstraint needs it too.
  std::sort(constraints.begin(), constraints.end(),
            [](const Constraint& x, const Constraint& y) { return x.key < y.key; });
}

bool PhysicsWorld::Impl::ResolveBoxEdge(Manifold& m, uint32_t boxSlot, const WorldShape& a,
                                        const WorldShape& b) const {
  const WorldShape& box = colliders[boxSlot].shape;
  bool covered[3] = {false, false, false};
  int coveredCount = 0;
  const float e = 0.5f * kSeamTolerance;
  for (int f = 0; f < m.boxFaceCount; ++f) {
    Vec3 probe = m.boxEdgePoint;
    for (int g = 0; g < m.boxFaceCount; ++g) {
      Vec3 n = box.axes[m.boxFaceAxis[g]] * m.boxFaceSign[g];
      // For a box whose top and +x faces meet at (1, 1, 0), the top probe is (0.975, 1.025, 0) and
      // the side probe (1.025, 0.975, 0). A box of equal height standing against the +x side
      // contains the second and lies about 0.035 from the first, beyond the 0.025 that Covered
      // accepts, so only the side face counts as covered and the contact is flattened onto the
      // top.
      probe += g == f ? n * e : -n * e;  // outside face f, behind the others
    }
    covered[f] = Covered(boxSlot, probe);
    coveredCount += covered[f];
  }
  if (coveredCount == 0) return true;  // a real edge: keep its normal
  if (coveredCount == m.boxFaceCount) return false;
  Vec3 out = m.boxEdgeSide == 0 ? m.normal : -m.normal;
  int best = -1;
  float bestDot = -2;
  for (int f = 0; f < m.boxFaceCount; ++f) {
    if (covered[f]) continue;
    float d = glm::dot(out, box.axes[m.boxFaceAxis[f]] * m.boxFaceSign[f]);
    if (d > bestDot) {
      bestDot = d;
      best = f;
    }
  }
  physics_detail::FlattenOntoBoxFace(m, a, b, best);
  return true;
}

// ---------------------------------------------------------------- solver

float PhysicsWorld::Impl::EffectiveMass(const SolverBody& a, const SolverBody& b, Vec3 rA, Vec3 rB,
                                        Vec3 dir) {
  // Inverse of the speed change along dir per unit of impulse. Mass 2 against the fixed world,
  // with no lever arm, gives k = 0.5 and a result of 2. When neither side can move, returning 0
  // makes the impulses zero instead of dividing by zero.
  Vec3 ra = glm::cross(rA, dir), rb = glm::cross(rB, dir);
  float k = glm::dot(dir, a.invMass * dir) + glm::dot(dir, b.invMass * dir) +
            glm::dot(ra, a.invInertia * ra) + glm::dot(rb, b.invInertia * rb);
  return k > 1e-12f ? 1.0f / k : 0.0f;
}

void PhysicsWorld::Impl::ApplyImpulse(SolverBody& a, SolverBody& b, Vec3 rA, Vec3 rB,
                                      Vec3 impulse) {
  // Equal and opposite: B is pushed along the impulse and A against it. Kinematic bodies and index
  // 0 have zero inverse mass and inertia and keep their velocities, which is why static colliders
  // can share one entry.
  a.v -= a.invMass * impulse;
  a.w -= a.invInertia * glm::cross(rA, impulse);
  b.v += b.invMass * impulse;
  b.w += b.invInertia * glm::cross(rB, impulse);
}

// Must run before the first substep: the approach velocity recorded here is the one before gravity
// and contacts act, and ApplyRestitution and the reports read it later. pairs still holds the last
// step's impulses at this point.
void PhysicsWorld::Impl::PrepareConstraints(float h) {
  for (Constraint& c : constraints) {
    SolverBody& a = solverBodies[c.bodyA];
    SolverBody& b = solverBodies[c.bodyB];
    auto found = pairs.find(c.key);
    for (int k = 0; k < c.count; ++k) {
      ConstraintPoint& p = c.points[k];
      p.normalMass = EffectiveMass(a, b, p.rA, p.rB, c.normal);
      for (int t = 0; t < 2; ++t) p.tangentMass[t] = EffectiveMass(a, b, p.rA, p.rB, c.tangent[t]);
      p.approachVelocity = PointVelocity(b, p.rB) - PointVelocity(a, p.rA);
      p.approachSpeed = glm::dot(c.normal, p.approachVelocity);
      if (found != pairs.end()) {
        const PairState& old = found->second;
        // Impulses are per substep: rescale when the step length changed.
        float scale = old.substep > 0 ? h / old.substep : 0.0f;
        for (int q = 0; q < old.cachedCount; ++q) {
          // Points are matched by id, as their order may differ between steps; a point with no
          // match starts from zero.
          if (old.cached[q].id != p.id) continue;
          p.normalImpulse = old.cached[q].normalImpulse * scale;
          for (int t = 0; t < 2; ++t) {
            p.tangentImpulse[t] = glm::dot(old.cached[q].frictionImpulse, c.tangent[t]) * scale;
          }
          break;
        }
      }
    }
  }
}

void PhysicsWorld::Impl::IntegrateVelocities(float h) {
  for (size_t i = 1; i < solverBodies.size(); ++i) {
    SolverBody& b = solverBodies[i];
    if (!b.dynamic) continue;
    b.v += b.acceleration * h;
    b.w += b.angularAcceleration * h;
    // Implicit damping, which for values of zero or more only shrinks the speed and cannot reverse
    // it: with h = 0.01 and damping 200 the factor is 1/3, where 1 - h * damping would be -1.
    b.v *= 1.0f / (1.0f + h * b.linearDamping);
    b.w *= 1.0f / (1.0f + h * b.angularDamping);
    b.v = Mask(b.v, b.freezePosition);
    b.w = Mask(b.w, b.freezeRotation);
  }
}

void PhysicsWorld::Impl::IntegratePositions(float h) {
  for (size_t i = 1; i < solverBodies.size(); ++i) {
    SolverBody& b = solverBodies[i];
    // Kinematic bodies advance here too, so CurrentSeparation sees them move. dp and dq hold the
    // motion since the start of the step, not a pose.
    b.dp += b.v * h;
    Quat spin(0, b.w.x, b.w.y, b.w.z);
    b.dq = glm::normalize(b.dq + (spin * b.dq) * (0.5f * h));
  }
}

void PhysicsWorld::Impl::WarmStart() {
  for (Constraint& c : constraints) {
    SolverBody& a = solverBodies[c.bodyA];
    SolverBody& b = solverBodies[c.bodyB];
    for (int k = 0; k < c.count; ++k) {
      ConstraintPoint& p = c.points[k];
      Vec3 impulse = c.normal * p.normalImpulse + c.tangent[0] * p.tangentImpulse[0] +
                     c.tangent[1] * p.tangentImpulse[1];
      ApplyImpulse(a, b, p.rA, p.rB, impulse);
    }
  }
}

float PhysicsWorld::Impl::CurrentSeparation(const Constraint& c, const ConstraintPoint& p) const {
  const SolverBody& a = solverBodies[c.bodyA];
  const SolverBody& b = solverBodies[c.bodyB];
  // The normal stays fixed for the step. A base of 0.01 with B moved 0.03 against the normal and A
  // still gives -0.02, a penetration.
  return p.baseSeparation + glm::dot(PointMove(b, p.rB) - PointMove(a, p.rA), c.normal);
}

void PhysicsWorld::Impl::Solve(float h, bool useBias, const Softness& soft) {
  const float invH = 1.0f / h;
  for (Constraint& c : constraints) {
    SolverBody& a = solverBodies[c.bodyA];
    SolverBody& b = solverBodies[c.bodyB];
    for (int k = 0; k < c.count; ++k) {
      ConstraintPoint& p = c.points[k];
      float s = CurrentSeparation(c, p);
      float bias = 0, massScale = 1, impulseScale = 0;
      if (s > 0) {
        // With a gap of 0.02 and h = 0.01 the bias is 2: closing at 1 gets no new push, while
        // closing at 3 is slowed to 2, which just shuts the gap in one substep.
        bias = s * invH;  // still apart: may close the gap, no more
      } else if (useBias) {
        bias = std::max(soft.biasRate * s, -settings.maxPushOutSpeed);
        massScale = soft.massScale;
        impulseScale = soft.impulseScale;
      }
      float vn = glm::dot(c.normal, PointVelocity(b, p.rB) - PointVelocity(a, p.rA));
      float impulse = -p.normalMass * massScale * (vn + bias) - impulseScale * p.normalImpulse;
      // The clamp is on the accumulated impulse, not on this correction, so a later pass may take
      // back part of an earlier push while the total never pulls.
      float updated = std::max(p.normalImpulse + impulse, 0.0f);
      impulse = updated - p.normalImpulse;
      p.normalImpulse = updated;
      p.maxNormalImpulse = std::max(p.maxNormalImpulse, impulse);
      ApplyImpulse(a, b, p.rA, p.rB, c.normal * impulse);
    }
    for (int k = 0; k < c.count; ++k) {
      ConstraintPoint& p = c.points[k];
      Vec3 dv = PointVelocity(b, p.rB) - PointVelocity(a, p.rA);
      float old[2] = {p.tangentImpulse[0], p.tangentImpulse[1]};
      for (int t = 0; t < 2; ++t)
        p.tangentImpulse[t] -= p.tangentMass[t] * glm::dot(dv, c.tangent[t]);
      // Friction is limited as a vector: tangent impulses 3 and 4 have length 5, so a limit of 2.5
      // scales them to 1.5 and 2 and keeps the direction.
      float limit = c.friction * p.normalImpulse;
      float len = std::sqrt(p.tangentImpulse[0] * p.tangentImpulse[0] +
                            p.tangentImpulse[1] * p.tangentImpulse[1]);
      if (len > limit) {
        float scale = len > 0 ? limit / len : 0;
        p.tangentImpulse[0] *= scale;
        p.tangentImpulse[1] *= scale;
      }
      Vec3 impulse = c.tangent[0] * (p.tangentImpulse[0] - old[0]) +
                     c.tangent[1] * (p.tangentImpulse[1] - old[1]);
      ApplyImpulse(a, b, p.rA, p.rB, impulse);
    }
  }
}

void PhysicsWorld::Impl::ApplyRestitution() {
  const float threshold = settings.bounceThreshold;
  for (Constraint& c : constraints) {
    if (c.restitution == 0) continue;
    SolverBody& a = solverBodies[c.bodyA];
    SolverBody& b = solverBodies[c.bodyB];
    for (int k = 0; k < c.count; ++k) {
      ConstraintPoint& p = c.points[k];
      // A bounce needs a fast enough approach before the step and a push during it; a look-ahead
      // contact that was never reached has maxNormalImpulse 0.
      if (p.approachSpeed > -threshold || p.maxNormalImpulse == 0) continue;
      float vn = glm::dot(c.normal, PointVelocity(b, p.rB) - PointVelocity(a, p.rA));
      // Aims for a parting speed of restitution times the approach: approachSpeed -4 and
      // restitution 0.5 with vn 0 give normalMass * 2, a relative speed of 2 apart.
      float impulse = -p.normalMass * (vn + c.restitution * p.approachSpeed);
      float updated = std::max(p.normalImpulse + impulse, 0.0f);
      impulse = updated - p.normalImpulse;
      p.normalImpulse = updated;
      ApplyImpulse(a, b, p.rA, p.rB, c.normal * impulse);
    }
  }
}

void PhysicsWorld::Impl::SolveContacts(float dt) {
  int substeps = settings.substeps;
  float h = dt / float(substeps);
  // Push-out stiffness is capped at a quarter of the sub-step rate, so a
  // very short step stays stable.
  float hertz = std::min(settings.contactHertz, 0.25f / h);
  float omega = 2.0f * kPi * hertz;
  float zeta = settings.contactDampingRatio;
  // Coefficients of a spring-damper solved implicitly over h. massScale and impulseScale add up to
  // 1: a stiff spring (large a2) comes near a rigid contact, a weak one lets go of more of the
  // impulse in each biased pass.
  float a1 = 2.0f * zeta + h * omega;
  float a2 = h * omega * a1;
  float a3 = 1.0f / (1.0f + a2);
  Softness soft{omega / a1, a2 * a3, a3};

  PrepareConstraints(h);
  for (int s = 0; s < substeps; ++s) {
    IntegrateVelocities(h);
    // Accumulated impulses are per substep; each substep starts from them.
    WarmStart();
    Solve(h, true, soft);
    IntegratePositions(h);
    // Relaxing before the positions advance would remove the push-out speed before it had moved
    // anything.
    for (int r = 0; r < settings.relaxIterations; ++r) Solve(h, false, soft);
    for (Constraint& c : constraints) {
      for (int k = 0; k < c.count; ++k) {
        ConstraintPoint& p = c.points[k];
        p.totalNormalImpulse += p.normalImpulse;
        p.totalFriction += c.tangent[0] * p.tangentImpulse[0] + c.tangent[1] * p.tangentImpulse[1];
      }
    }
  }
  // Runs once the substeps are over, so that the relax passes cannot take the bounce out again.
  ApplyRestitution();
  substepLength = h;
}

// ---------------------------------------------------------------- finish

void PhysicsWorld::Impl::FinishBodies() {
  for (uint32_t index : liveBodies) {
    BodySlot& slot = bodies[index];
    Rigidbody& rb = *slot.body;
    SolverBody& sb = solverBodies[slot.solverIndex];
    // A kinematic body stays where its transform put it.
    Vec3 position = slot.position0;
    Quat rotation = slot.rotation0;
    if (slot.dynamic) {
      // The solver moves the centre of mass, so the origin is worked back from it: rotating about
      // an offset centre moves the origin even when dp is zero.
      Vec3 com = slot.com0 + sb.dp;
      rotation = glm::normalize(sb.dq * slot.rotation0);
      position = com - rotation * slot.localCom;
      if (!IsFinite(sb.v) || !IsFinite(sb.w) || !IsFinite(position) || !std::isfinite(rotation.w)) {
        scene.log().Error("Rigidbody on '" + rb.gameObject().name() +
                          "': the simulation became non-finite; its motion is reset");
        sb.v = sb.w = Vec3(0);
        position = slot.position0;
        rotation = slot.rotation0;
      }
      rb.transform().SetPositionAndRotation(position, rotation);
    }
    rb.velocity_ = sb.v;
    rb.angularVelocity_ = sb.w;
    slot.previousPosition = position;
    slot.previousRotation = rotation;
    slot.placedPosition = rb.transform().localPosition();
    slot.placedRotation = rb.transform().localRotation();
    slot.hasPlaced = true;
    rb.centerOfMass_ = slot.localCom;
    slot.hasPrevious = true;
  }
  // Colliders of bodies now sit where the bodies went.
  for (uint32_t index : bodyColliders) RefreshShape(colliders[index]);
}

// ---------------------------------------------------------------- step

void PhysicsWorld::Impl::Step(float dt) {
  // Written as !(dt > 0) so that NaN is refused along with zero and negative lengths; the stepping
  // flag refuses a step started from inside another.
  if (!(dt > 0) || !std::isfinite(dt) || stepping) return;
  stepping = true;
  Sync(true);
  PrepareBodies(dt);
  FindContacts(dt);
  SolveContacts(dt);
  FinishBodies();
  std::map<PairKey, PairState> next;
  FindTriggers(next);
  BuildReports(next);
  pairs.swap(next);
  // Cleared before Deliver, so hooks run when the step is complete and pairs already holds the new
  // set. The swap itself waits for BuildReports, which needs the old set to find exits.
  stepping = false;
  Deliver();
}

}  // namespace engine
