// The physics world: one fixed step of rigid-body simulation and its reports.
//
// Problem: a running character (an upright capsule pushed by velocity
// changes) on courses of a few hundred static boxes, swung by tweened pivots
// while kinematic, must move smoothly, never tunnel, and get trigger and
// contact reports that the game's volumes can act on, all deterministic.
//
// Approach:
//   - Poses live in the transforms. Each step starts by reading them, so a
//     teleport or a tween is simply seen; kinematic bodies get the velocity
//     of their transform's motion since the last step. Each body keeps the
//     pose the world last left it at (as the transform reads it back), so a
//     step can tell code moving a body from its own writes (and from those
//     of a rope, which writes through SetSimulatedPosition).
//   - Static colliders sit in a bounding-volume tree rebuilt when their set
//     changes and refitted when some move; bodies' colliders (few) are kept
//     in a list.
//   - Contacts look ahead: every pair within the distance the bodies can
//     travel this step gets a manifold, and the solver lets a separated pair
//     close only by its gap, so nothing passes through a thin floor however
//     fast it falls.
//   - A soft-step solver: sub-steps of velocity integration, warm-started
//     sequential impulses with a soft (spring-damper) push-out, position
//     integration, then a relax pass without push-out, so overlaps are
//     corrected without adding bounce. Friction uses a circular cone.
//   - A round shape touching the edge of a box where another static box
//     continues the surface (the seams of a course built from platforms)
//     takes the face normal instead of the edge normal, so it runs over
//     seams without catching.
//   - Reports: pairs are keyed by the registration serials of their two
//     colliders; after the step the new pair set is compared with the last
//     one, reports are gathered, and only then delivered. A collider that is
//     switched off leaves its pairs silently.
// Assumes: one thread; bodies do not rotate by more than about a radian per
// step; shapes of sane size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/log/settings_checker.h"
#include "platform/physics/world_state.h"

namespace engine {

using physics_detail::kNone;
using physics_detail::SlotList;

// ---------------------------------------------------------------- registration

ColliderHandle PhysicsWorld::Impl::Allocate(Collider& c) {
  uint32_t index;
  if (!freeColliders.empty()) {
    index = freeColliders.back();
    freeColliders.pop_back();
  } else {
    index = uint32_t(colliders.size());
    colliders.emplace_back();
  }
  ColliderSlot& slot = colliders[index];
  uint32_t generation = slot.generation;
  bool listed = slot.listed;
  slot = ColliderSlot{};
  slot.generation = generation;
  slot.listed = listed;
  slot.collider = &c;
  slot.serial = nextSerial++;
  return {index, generation};
}

void PhysicsWorld::Impl::DropPairsOf(uint32_t slot) {
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.slotLo == slot || it->second.slotHi == slot) {
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
}

void PhysicsWorld::Impl::SetLive(uint32_t index, bool live) {
  ColliderSlot& slot = colliders[index];
  if (slot.live == live) return;
  if (live) {
    // A slot still listed from before goes live again at the end of the
    // list, as if it had left it.
    if (slot.listed) CompactLive();
    liveColliders.push_back(index);
    slot.listed = true;
  } else {
    // Left in the list until the next sync or re-listing: taking colliders
    // out one at a time is quadratic in how many go at once.
    ++unlistedLive;
    DropPairsOf(index);
  }
  slot.live = live;
  slot.shapeValid = false;
  membershipDirty = true;
}

void PhysicsWorld::Impl::CompactLive() {
  std::erase_if(liveColliders, [this](uint32_t index) {
    ColliderSlot& slot = colliders[index];
    if (!slot.live) slot.listed = false;
    return !slot.live;
  });
  unlistedLive = 0;
}

void PhysicsWorld::Impl::Release(uint32_t index) {
  SetLive(index, false);
  ColliderSlot& slot = colliders[index];
  slot.collider = nullptr;
  slot.chain.clear();
  ++slot.generation;
  freeColliders.push_back(index);
}

uint32_t PhysicsWorld::Impl::AllocateBody(Rigidbody& body) {
  uint32_t index;
  if (!freeBodies.empty()) {
    index = freeBodies.back();
    freeBodies.pop_back();
  } else {
    index = uint32_t(bodies.size());
    bodies.emplace_back();
  }
  bodies[index] = BodySlot{};
  bodies[index].body = &body;
  liveBodies.push_back(index);
  ++bodyEpoch;
  return index;
}

void PhysicsWorld::Impl::FreeBody(uint32_t index) {
  bodies[index] = BodySlot{};
  liveBodies.erase(std::find(liveBodies.begin(), liveBodies.end(), index));
  freeBodies.push_back(index);
  ++bodyEpoch;
}

// ---------------------------------------------------------------- sync

bool PhysicsWorld::Impl::ChainChanged(const ColliderSlot& slot) const {
  size_t i = 0;
  for (const Transform* t = &slot.collider->transform(); t; t = t->parent(), ++i) {
    if (i >= slot.chain.size() || slot.chain[i] != t) return true;
  }
  return i != slot.chain.size();
}

uint32_t PhysicsWorld::Impl::FindBody(ColliderSlot& slot) {
  slot.chain.clear();
  for (const Transform* t = &slot.collider->transform(); t; t = t->parent()) {
    slot.chain.push_back(t);
  }
  const Rigidbody* b = slot.collider->attachedRigidbody();
  return b && b->world_ && b->slot_ != UINT32_MAX ? b->slot_ : kNone;
}

// The collider keeps the shape it last placed, so a pose is placed once
// however many times it is asked for (this sync, the finish of a step, a
// rope's probes).
void PhysicsWorld::Impl::RefreshShape(ColliderSlot& slot) {
  slot.matrix = slot.collider->transform().localToWorldMatrix();
  slot.shape = slot.collider->PlacedShape();
  slot.box = slot.shape.bounds();
  slot.shapeVersion = slot.collider->shapeVersion_;
  slot.shapeValid = true;
}

void PhysicsWorld::Impl::NoteMoved(uint32_t index) {
  ColliderSlot& slot = colliders[index];
  if (slot.queued) return;
  slot.queued = true;
  movedColliders.push_back(index);
}

void PhysicsWorld::Impl::Sync(bool poses) {
  if (unlistedLive > 0) CompactLive();
  // A body going or coming may reuse a slot number: rebuild the lists then.
  bool listsDirty = membershipDirty || syncedBodyEpoch != bodyEpoch;
  bool staticMoved = false;
  std::vector<uint32_t> movedStatics;
  auto visit = [&](uint32_t index) {
    ColliderSlot& slot = colliders[index];
    if (slot.attachEpoch != bodyEpoch || ChainChanged(slot)) {
      uint32_t body = FindBody(slot);
      if (body != slot.body || slot.attachEpoch == 0) listsDirty = true;
      slot.body = body;
      slot.attachEpoch = bodyEpoch;
    }
    bool isStatic = slot.body == kNone;
    bool refresh = !slot.shapeValid;
    if (!refresh && poses) {
      // Reading the matrix also re-arms the transform's change notice.
      const Mat4& m = slot.collider->transform().localToWorldMatrix();
      // Bitwise: cheaper than a float compare, and any change at all counts.
      bool moved = std::memcmp(&m, &slot.matrix, sizeof(Mat4)) != 0;
      refresh = !isStatic || moved || slot.shapeVersion != slot.collider->shapeVersion_;
    }
    if (refresh) {
      RefreshShape(slot);
      if (isStatic) {
        staticMoved = true;
        movedStatics.push_back(index);
      }
    }
  };
  if (listsDirty || !poses) {
    for (uint32_t index : liveColliders) visit(index);
    if (poses) {
      for (uint32_t index : movedColliders) colliders[index].queued = false;
      movedColliders.clear();
    }
  } else {
    // Bodies move every step; a static collider only when told.
    for (uint32_t index : bodyColliders) visit(index);
    std::vector<uint32_t> moved;
    moved.swap(movedColliders);
    for (uint32_t index : moved) {
      ColliderSlot& slot = colliders[index];
      slot.queued = false;
      if (slot.live && slot.collider && slot.body == kNone) visit(index);
    }
  }
  if (listsDirty) {
    std::vector<StaticTree::Item> items;
    bodyColliders.clear();
    for (uint32_t b : liveBodies) bodies[b].colliders.clear();
    for (uint32_t index : liveColliders) {
      ColliderSlot& slot = colliders[index];
      if (slot.body == kNone) {
        slot.treeItem = int(items.size());
        items.push_back({slot.box, index});
      } else {
        slot.treeItem = -1;
        bodyColliders.push_back(index);
        bodies[slot.body].colliders.push_back(index);
      }
    }
    tree.Build(std::move(items));
  } else if (staticMoved) {
    for (uint32_t index : movedStatics) {
      const ColliderSlot& slot = colliders[index];
      if (slot.treeItem >= 0) tree.SetItemBox(size_t(slot.treeItem), slot.box);
    }
    tree.Refit();
  }
  membershipDirty = false;
  syncedBodyEpoch = bodyEpoch;
}

void PhysicsWorld::Impl::SyncForQuery() const {
  if (queryDepth > 0 || stepping) return;
  if (!membershipDirty && syncedBodyEpoch == bodyEpoch) return;
  const_cast<Impl*>(this)->Sync(false);
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::Impl::Accepts(const ColliderSlot& s, uint32_t layerMask,
                                 bool includeTriggers) const {
  return s.live && s.collider && ((layerMask >> s.collider->layer()) & 1u) &&
         (includeTriggers || !s.collider->isTrigger());
}

void PhysicsWorld::Impl::Candidates(const Bounds& box, uint32_t layerMask, bool includeTriggers,
                                    SlotList& out) const {
  tree.Query(box, [&](uint32_t slot) {
    if (Accepts(colliders[slot], layerMask, includeTriggers)) out.push_back(slot);
  });
  for (uint32_t slot : bodyColliders) {
    const ColliderSlot& s = colliders[slot];
    if (Accepts(s, layerMask, includeTriggers) && s.box.Intersects(box)) out.push_back(slot);
  }
  std::sort(out.begin(), out.end(),
            [&](uint32_t x, uint32_t y) { return colliders[x].serial < colliders[y].serial; });
}

// ---------------------------------------------------------------- PhysicsWorld

namespace {

PhysicsSettings Checked(PhysicsSettings s, Log& log) {
  PhysicsSettings d;
  SettingsChecker check(log, "PhysicsSettings: ");
  if (!IsFinite(s.gravity)) {
    check.Report("gravity", "must be finite", "a non-finite vector", "the default");
    s.gravity = d.gravity;
  }
  check.Count("substeps", s.substeps, 1, 16, d.substeps);
  check.Count("relaxIterations", s.relaxIterations, 0, 8, d.relaxIterations);
  check.Positive("contactHertz", s.contactHertz, d.contactHertz);
  check.Positive("contactDampingRatio", s.contactDampingRatio, d.contactDampingRatio);
  check.Positive("maxPushOutSpeed", s.maxPushOutSpeed, d.maxPushOutSpeed);
  check.NonNegative("touchDistance", s.touchDistance, d.touchDistance);
  check.NonNegative("lookAheadDistance", s.lookAheadDistance, d.lookAheadDistance);
  check.NonNegative("bounceThreshold", s.bounceThreshold, d.bounceThreshold);
  return s;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : PhysicsWorld(scene, PhysicsSettings{}) {}

PhysicsWorld::PhysicsWorld(Scene& scene, PhysicsSettings settings)
    : impl_(std::make_unique<Impl>(scene, Checked(settings, scene.log()))) {
  impl_->hookId = scene.AddFrameHook(FramePhase::PhysicsStep,
                                     [this] { Step(impl_->scene.time().fixedDeltaTime()); });
}

PhysicsWorld::~PhysicsWorld() {
  impl_->scene.RemoveFrameHook(impl_->hookId);
  // Whatever outlives the world must not call back into it.
  for (auto& slot : impl_->colliders) {
    if (slot.collider) {
      slot.collider->world_ = nullptr;
      slot.collider->handle_ = {};
    }
  }
  for (auto& slot : impl_->bodies) {
    if (slot.body) {
      slot.body->world_ = nullptr;
      slot.body->slot_ = UINT32_MAX;
    }
  }
}

Vec3 PhysicsWorld::gravity() const {
  return impl_->settings.gravity;
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
  if (!IsFinite(gravity)) {
    impl_->scene.log().Error("PhysicsWorld: gravity must be finite; the old value is kept");
    return;
  }
  impl_->settings.gravity = gravity;
}

const PhysicsSettings& PhysicsWorld::settings() const {
  return impl_->settings;
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
    impl_->scene.log().Error("PhysicsWorld: IgnoreLayerCollision needs layers 0 to 31, got " +
                             std::to_string(layerA) + " and " + std::to_string(layerB));
    return;
  }
  auto set = [&](int row, int bit) {
    if (ignore) {
      impl_->layerMatrix[row] &= ~(1u << bit);
    } else {
      impl_->layerMatrix[row] |= 1u << bit;
    }
  };
  set(layerA, layerB);
  set(layerB, layerA);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
  return !((impl_->layerMatrix[layerA] >> layerB) & 1u);
}

Collider* PhysicsWorld::FindCollider(ColliderHandle handle) const {
  if (handle.index >= impl_->colliders.size()) return nullptr;
  const auto& slot = impl_->colliders[handle.index];
  return slot.generation == handle.generation ? slot.collider : nullptr;
}

ShapeDistance PhysicsWorld::Distance(const Collider& collider, Vec3 worldPoint) {
  return collider.Distance(worldPoint);
}

void PhysicsWorld::QueryBounds(const Bounds& bounds, uint32_t layerMask, bool includeTriggers,
                               const std::function<void(Collider&)>& visit) const {
  impl_->SyncForQuery();
  SlotList found;
  impl_->Candidates(bounds, layerMask, includeTriggers, found);
  ++impl_->queryDepth;
  for (uint32_t slot : found) {
    const auto& s = impl_->colliders[slot];
    if (s.live && s.collider) visit(*s.collider);
  }
  --impl_->queryDepth;
}

void PhysicsWorld::QueryBounds(const Bounds& bounds, uint32_t layerMask, bool includeTriggers,
                               std::vector<Collider*>& found) const {
  found.clear();
  impl_->SyncForQuery();
  SlotList slots;
  impl_->Candidates(bounds, layerMask, includeTriggers, slots);
  for (uint32_t slot : slots) found.push_back(impl_->colliders[slot].collider);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                           const QueryFilter& filter) const {
  float len = glm::length(direction);
  if (!(len > kEpsilon) || !IsFinite(origin) || !(maxDistance >= 0)) return false;
  impl_->SyncForQuery();
  Vec3 dir = direction / len;
  float maxT = std::isfinite(maxDistance) ? maxDistance : 1e30f;
  Vec3 invDir(1.0f / dir.x, 1.0f / dir.y, 1.0f / dir.z);
  bool any = false;
  uint64_t bestSerial = 0;
  float best = maxT;
  auto test = [&](uint32_t slot) {
    const auto& s = impl_->colliders[slot];
    if (!impl_->Accepts(s, filter.layerMask, filter.includeTriggers)) return;
    float t;
    Vec3 n;
    if (!physics_detail::RayCast(s.shape, origin, dir, best, t, n)) return;
    if (any && (t > best || (t == best && s.serial > bestSerial))) return;
    any = true;
    best = t;
    bestSerial = s.serial;
    hit.collider = s.collider;
    hit.point = origin + dir * t;
    hit.normal = n;
    hit.distance = t;
  };
  impl_->tree.Ray(origin, invDir, maxT, [&](uint32_t slot) {
    test(slot);
    return best;
  });
  for (uint32_t slot : impl_->bodyColliders) {
    if (physics_detail::RayHitsBounds(impl_->colliders[slot].box, origin, invDir, best)) test(slot);
  }
  return any;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                   bool includeTriggers) const {
  std::vector<Collider*> out;
  if (!IsFinite(center) || !(radius >= 0)) return out;
  impl_->SyncForQuery();
  SlotList found;
  impl_->Candidates(Bounds{center, center}.Expanded(radius), layerMask, includeTriggers, found);
  for (uint32_t slot : found) {
    const auto& s = impl_->colliders[slot];
    if (physics_detail::SignedDistance(s.shape, center).distance <= radius)
      out.push_back(s.collider);
  }
  return out;
}

void PhysicsWorld::Step(float dt) {
  impl_->Step(dt);
}

size_t PhysicsWorld::contactPairCount() const {
  size_t n = 0;
  for (auto& [key, state] : impl_->pairs) n += !key.trigger && state.touching;
  return n;
}

size_t PhysicsWorld::triggerPairCount() const {
  size_t n = 0;
  for (auto& [key, state] : impl_->pairs) n += key.trigger;
  return n;
}

// ---------------------------------------------------------------- registration

ColliderHandle PhysicsWorld::Allocate(const Collider& collider) {
  return impl_->Allocate(const_cast<Collider&>(collider));
}

void PhysicsWorld::Register(Collider& collider) {
  ColliderHandle h = collider.handle();
  if (FindCollider(h) == &collider) impl_->SetLive(h.index, true);
}

void PhysicsWorld::Unregister(Collider& collider) {
  ColliderHandle h = collider.handle_;
  if (FindCollider(h) == &collider) impl_->SetLive(h.index, false);
}

void PhysicsWorld::NoteMoved(const Collider& collider) {
  ColliderHandle h = collider.handle_;
  if (FindCollider(h) == &collider) impl_->NoteMoved(h.index);
}

void PhysicsWorld::Release(Collider& collider) {
  ColliderHandle h = collider.handle_;
  if (FindCollider(h) == &collider) impl_->Release(h.index);
  collider.world_ = nullptr;
  collider.handle_ = {};
}

void PhysicsWorld::Register(Rigidbody& body) {
  if (body.world_) return;
  body.world_ = this;
  body.slot_ = impl_->AllocateBody(body);
}

void PhysicsWorld::Unregister(Rigidbody& body) {
  if (body.world_ != this || body.slot_ == UINT32_MAX) return;
  impl_->FreeBody(body.slot_);
  body.world_ = nullptr;
  body.slot_ = UINT32_MAX;
  body.movedByTransform_ = false;
}

void PhysicsWorld::NotePlaced(const Rigidbody& body) {
  if (body.world_ != this || body.slot_ == UINT32_MAX) return;
  Impl::BodySlot& slot = impl_->bodies[body.slot_];
  slot.placedPosition = body.transform().localPosition();
  slot.placedRotation = body.transform().localRotation();
  slot.hasPlaced = true;
}

}  // namespace engine
