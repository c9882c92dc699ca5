// Triggers and reports. After the solve, overlaps of trigger pairs are
// found at the new poses; the new pair set (triggers and contacts) is
// compared with the last step's to give exits, enters and stays, which are
// gathered in a fixed order and only then delivered through the scene's
// hooks. Delivery looks each collider up again by handle before every call,
// so a hook that switches a collider off or destroys it stops the reports
// that would still involve it.
#include <algorithm>
#include <cmath>

#include "platform/physics/world_state.h"

namespace engine {

// ---------------------------------------------------------------- triggers

bool PhysicsWorld::Impl::TriggerPair(const ColliderSlot& a, const ColliderSlot& b) const {
  // A trigger against a trigger counts as well as a trigger against a solid, and unlike in
  // SolidPair neither side has to be dynamic.
  if (!a.collider->isTrigger() && !b.collider->isTrigger()) return false;
  // Two static colliders both carry kNone here, so this line drops them along with two colliders
  // on one body.
  if (a.body == b.body) return false;
  return LayersInteract(*a.collider, *b.collider);
}

// Collides with no margin and asks for a separation strictly below zero, so shapes whose surfaces
// just meet are not yet overlapping.
bool PhysicsWorld::Impl::Overlaps(const WorldShape& a, const WorldShape& b) {
  Manifold m = physics_detail::Collide(a, b, 0);
  return m.count > 0 && m.minSeparation() < 0;
}

void PhysicsWorld::Impl::FindTriggers(std::map<PairKey, PairState>& next) {
  auto record = [&](uint32_t i, uint32_t j) {
    const ColliderSlot* a = &colliders[i];
    const ColliderSlot* b = &colliders[j];
    if (b->serial < a->serial) {
      std::swap(a, b);
      std::swap(i, j);
    }
    if (!a->box.Intersects(b->box) || !Overlaps(a->shape, b->shape)) return;
    PairState state;
    state.slotLo = i;
    state.slotHi = j;
    state.touching = true;
    next[{a->serial, b->serial, true}] = state;
  };
  for (uint32_t i : bodyColliders) {
    const ColliderSlot& a = colliders[i];
    tree.Query(a.box, [&](uint32_t j) {
      if (TriggerPair(a, colliders[j])) record(i, j);
    });
  }
  // Colliders of one body never pair, so only those of two bodies are
  // compared (a body with many trigger children costs nothing on its own).
  for (size_t x = 0; x < liveBodies.size(); ++x) {
    const std::vector<uint32_t>& first = bodies[liveBodies[x]].colliders;
    if (first.empty()) continue;
    for (size_t y = x + 1; y < liveBodies.size(); ++y) {
      for (uint32_t j : bodies[liveBodies[y]].colliders) {
        const ColliderSlot& b = colliders[j];
        for (uint32_t i : first) {
          if (TriggerPair(colliders[i], b)) record(i, j);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- reports

Ref<Rigidbody> PhysicsWorld::Impl::BodyRef(uint32_t slot) const {
  uint32_t body = colliders[slot].body;
  return body == kNone ? Ref<Rigidbody>() : Ref<Rigidbody>(bodies[body].body);
}

auto PhysicsWorld::Impl::FindConstraint(const PairKey& key) const -> const Constraint* {
  // Binary search, which relies on FindContacts having sorted the constraints by key. lower_bound
  // gives the first key not below the wanted one, so the check after it rejects a neighbour when
  // the key is absent.
  auto it = std::lower_bound(constraints.begin(), constraints.end(), key,
                             [](const Constraint& c, const PairKey& k) { return c.key < k; });
  return it != constraints.end() && !(key < it->key) ? &*it : nullptr;
}

void PhysicsWorld::Impl::FillContactReport(Report& r, const Constraint& c) const {
  const SolverBody& a = solverBodies[c.bodyA];
  const SolverBody& b = solverBodies[c.bodyB];
  for (int k = 0; k < c.count; ++k) {
    const ConstraintPoint& p = c.points[k];
    // CurrentSeparation, from the moves the point needs anyway.
    Vec3 moveA = PointMove(a, p.rA), moveB = PointMove(b, p.rB);
    float s = p.baseSeparation + glm::dot(moveB - moveA, c.normal);
    // The point travels with the side that moves (with both, midway).
    bool aMoves = c.bodyA != 0, bMoves = c.bodyB != 0;
    // With A moved by 0.2 and B by 0.4 along one axis the point shifts by 0.3; against the fixed
    // world it takes the whole move of the other side.
    Vec3 move = aMoves && bMoves ? (moveA + moveB) * 0.5f : (aMoves ? moveA : moveB);
    r.points.push_back({p.worldPoint + move, c.normal, s});
    r.impulseOnB += c.normal * p.totalNormalImpulse + p.totalFriction;
  }
  if (c.count > 0) {
    const ConstraintPoint& p = c.points[0];
    r.velocityOfBRelativeToA = p.approachVelocity;
  }
}

void PhysicsWorld::Impl::BuildReports(std::map<PairKey, PairState>& next) {
  for (auto& list : reports) list.clear();
  // Contacts into the next pair set, with their impulses for warm starting.
  for (Constraint& c : constraints) {
    PairState state;
    state.slotLo = c.slotA;
    state.slotHi = c.slotB;
    // Starts at infinity so that the first point replaces it. The deepest point decides:
    // separations of 0.03 and -0.01 give -0.01.
    float minSeparation = INFINITY;
    for (int k = 0; k < c.count; ++k) {
      const ConstraintPoint& p = c.points[k];
      minSeparation = std::min(minSeparation, CurrentSeparation(c, p));
      // Friction is kept as a world vector because the tangents are rebuilt each step;
      // PrepareConstraints projects it onto the new ones.
      state.cached[k] = {p.id, p.normalImpulse,
                         c.tangent[0] * p.tangentImpulse[0] + c.tangent[1] * p.tangentImpulse[1]};
    }
    state.cachedCount = c.count;
    state.substep = substepLength;
    state.touching = minSeparation <= settings.touchDistance;
    // Pairs that are near but apart are stored too, with touching false, so their impulses survive
    // and a later touch still counts as an enter.
    next[c.key] = state;
  }

  auto makeReport = [&](Report::Kind kind, const PairState& s) {
    Report r;
    r.kind = kind;
    r.a = HandleOf(s.slotLo);
    r.b = HandleOf(s.slotHi);
    r.bodyA = BodyRef(s.slotLo);
    r.bodyB = BodyRef(s.slotHi);
    return r;
  };
  // Ended pairs.
  for (auto& [key, old] : pairs) {
    // A pair that was only near never had an enter, so it gets no exit.
    if (!old.touching) continue;
    auto it = next.find(key);
    if (it != next.end() && it->second.touching) continue;
    Report r = makeReport(key.trigger ? Report::TriggerExit : Report::ContactExit, old);
    // With no constraint left, the velocity stays zero. points[0] exists because AddConstraint
    // drops empty manifolds.
    if (const Constraint* c = key.trigger ? nullptr : FindConstraint(key)) {
      // Still near but no longer touching: tell how it parted (after the step).
      const ConstraintPoint& p = c->points[0];
      r.velocityOfBRelativeToA =
          PointVelocity(solverBodies[c->bodyB], p.rB) - PointVelocity(solverBodies[c->bodyA], p.rA);
    }
    reports[r.kind].push_back(std::move(r));
  }
  // Begun and persisting pairs.
  for (auto& [key, state] : next) {
    if (!state.touching) continue;
    auto old = pairs.find(key);
    bool wasTouching = old != pairs.end() && old->second.touching;
    if (key.trigger) {
      if (!wasTouching)
        reports[Report::TriggerEnter].push_back(makeReport(Report::TriggerEnter, state));
      continue;
    }
    Report r = makeReport(wasTouching ? Report::ContactStay : Report::ContactEnter, state);
    if (const Constraint* c = FindConstraint(key)) FillContactReport(r, *c);
    reports[r.kind].push_back(std::move(r));
  }
}

bool PhysicsWorld::Impl::Usable(ColliderHandle h) const {
  if (h.index >= colliders.size()) return false;
  const ColliderSlot& s = colliders[h.index];
  return s.collider && s.generation == h.generation && s.live && s.collider->isActiveAndEnabled();
}

void PhysicsWorld::Impl::Recipients(Collider& self, Rigidbody* body, GameObject* out[2],
                                    int& count) {
  // Lists the body's object only when it differs from the collider's own, so an object holding
  // both hears of a contact once. count ends as 1 or 2.
  count = 0;
  out[count++] = &self.gameObject();
  if (body && &body->gameObject() != &self.gameObject()) out[count++] = &body->gameObject();
}

void PhysicsWorld::Impl::Deliver() {
  // The reports move into a local batch before the first hook runs, so hooks cannot disturb the
  // list being walked. The lists follow the order of Kind, exits before enters before stays, and
  // within one kind the order of the pair keys.
  std::vector<Report> batch;
  for (auto& list : reports) {
    for (auto& r : list) batch.push_back(std::move(r));
    list.clear();
  }
  for (const Report& r : batch) {
    for (int side = 0; side < 2; ++side) {
      ColliderHandle selfH = side == 0 ? r.a : r.b;
      ColliderHandle otherH = side == 0 ? r.b : r.a;
      if (!Usable(selfH) || !Usable(otherH)) break;
      Collider& self = *colliders[selfH.index].collider;
      Collider& other = *colliders[otherH.index].collider;
      Rigidbody* selfBody = (side == 0 ? r.bodyA : r.bodyB).Get();
      Rigidbody* otherBody = (side == 0 ? r.bodyB : r.bodyA).Get();
      GameObject* targets[2];
      int count = 0;
      Recipients(self, selfBody, targets, count);

      Collision collision;
      if (r.kind != Report::TriggerEnter && r.kind != Report::TriggerExit) {
        collision.collider = &other;
        collision.rigidbody = otherBody;
        collision.gameObject = &other.gameObject();
        collision.thisCollider = &self;
        // For a normal of (0, 1, 0) from A to B, side 0 (A) gets (0, -1, 0) and side 1 gets it
        // unchanged. The impulse flips the same way; the relative velocity flips for side 1
        // instead, as it is stored as B relative to A.
        float towardsSelf = side == 0 ? -1.0f : 1.0f;  // normals point at this side
        collision.relativeVelocity = r.velocityOfBRelativeToA * (side == 0 ? 1.0f : -1.0f);
        collision.impulse = r.impulseOnB * towardsSelf;
        for (const ContactPoint& p : r.points) {
          collision.contacts.push_back({p.point, p.normal * towardsSelf, p.separation});
        }
      }
      for (int t = 0; t < count; ++t) {
        // Checked again for each target, because the hook just called on the collider's object may
        // have switched off either collider before the body's turn.
        if (!Usable(selfH) || !Usable(otherH)) break;
        GameObject& target = *targets[t];
        switch (r.kind) {
          case Report::TriggerEnter:
            target.SendTriggerEnter(other);
            break;
          case Report::TriggerExit:
            target.SendTriggerExit(other);
            break;
          case Report::ContactEnter:
            target.SendCollisionEnter(collision);
            break;
          case Report::ContactStay:
            target.SendCollisionStay(collision);
            break;
          case Report::ContactExit:
            target.SendCollisionExit(collision);
            break;
          case Report::kKinds:
            break;
        }
      }
    }
  }
}

}  // namespace engine
