// Transforms keep their local pose and cache the world matrix. A node that
// is dirty has only dirty descendants (cleaning a child cleans its parent
// first), so MarkDirty can stop at the first node that is already dirty.
#include "platform/scene/scene.h"

#include <algorithm>

namespace engine {

void Transform::MarkDirty() {
  if (dirty_) return;
  // Set before the watchers are called, so one that reads the matrix inside its hook gets a fresh
  // one instead of the stale cache.
  dirty_ = true;
  if (watchers_ > 0) {
    for (const auto& c : gameObject_->components()) {
      if (c->watchesTransform_ && !c->destroyed_) c->OnTransformChanged();
    }
  }
  for (Transform* child : children_) child->MarkDirty();
}

void Transform::Clean() const {
  if (!dirty_) return;
  Mat4 local = TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // Asking the parent for its matrix cleans it first, and so on up to the root, so a clean node
    // never sits under a dirty one.
    world_ = parent_->localToWorldMatrix() * local;
    // Kept apart from the matrix, whose axes also carry scale; normalizing stops rounding error
    // from growing down a deep chain.
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

const Mat4& Transform::localToWorldMatrix() const {
  Clean();
  return world_;
}

Mat4 Transform::worldToLocalMatrix() const {
  return glm::inverse(localToWorldMatrix());
}

Vec3 Transform::position() const {
  return Vec3(localToWorldMatrix()[3]);
}

Quat Transform::rotation() const {
  Clean();
  return worldRotation_;
}

Vec3 Transform::lossyScale() const {
  const Mat4& m = localToWorldMatrix();
  // The length of each basis column is the size of that axis's scale, which loses the sign: scales
  // -2 under 3 give 6 here.
  Vec3 s(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
  // Keep the sign of the local scale so mirrored nodes read back mirrored.
  Vec3 sign(1);
  for (const Transform* t = this; t; t = t->parent_) {
    // Signs multiply up the chain, so two mirrored levels cancel out. The tiny offset makes a
    // scale of 0 count as positive.
    sign *= glm::sign(t->localScale_ + Vec3(1e-30f));
  }
  return s * sign;
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::SetPosition(Vec3 p) {
  // Under a parent at (10, 0, 0) with scale 2 and no rotation, world (14, 0, 0) is stored as local
  // (2, 0, 0).
  localPosition_ = parent_ ? Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1)) : p;
  MarkDirty();
}

void Transform::SetRotation(Quat q) {
  q = glm::normalize(q);
  // World rotation is parent * local, so the parent's inverse goes on the left.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
  MarkDirty();
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return Vec3(localToWorldMatrix() * Vec4(local, 1));
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(worldToLocalMatrix() * Vec4(world, 1));
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
  Vec3 dir = target - position();
  // A target at this very position gives no direction, so the rotation stays as it was.
  if (glm::length(dir) < kEpsilon) return;
  SetRotation(LookRotation(dir, worldUp));
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[index];
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  // The walk starts at this node, so a transform counts as a child of itself; SetParent relies on
  // that to refuse itself as parent.
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* node = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "/Hips//Spine/" finds the same node as "Hips/Spine", and an
    // empty path gives this transform.
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* child : node->children_) {
      if (child->gameObject_->name() == part) {
        // The first child with the name wins and there is no backtracking: a later sibling of the
        // same name is not searched.
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    node = next;
  }
  return const_cast<Transform*>(node);
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Component::WatchTransform(bool watch) {
  // Repeated calls change nothing, so a component is counted at most once in watchers_.
  if (watch == watchesTransform_) return;
  watchesTransform_ = watch;
  Transform& t = gameObject_->transform_;
  if (watch) {
    ++t.watchers_;
  } else if (t.watchers_ > 0) {
    --t.watchers_;
  }
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return true;
  if (newParent && newParent->IsChildOf(*this)) return false;
  if (newParent && &newParent->gameObject().scene() != &gameObject_->scene()) return false;
  Vec3 worldPos{0};
  Quat worldRot{1, 0, 0, 0};
  Vec3 worldScale{1};
  if (worldPositionStays) {
    // The world pose has to be read while the old parent is still linked.
    worldPos = position();
    worldRot = rotation();
    worldScale = lossyScale();
  }
  DetachFromParent();
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1);
    for (int i = 0; i < 3; ++i) {
      // An axis the parent flattens to about 0 is divided by 1 instead, which keeps the local
      // scale finite.
      if (std::abs(parentScale[i]) < kEpsilon) parentScale[i] = 1;
    }
    localScale_ = worldScale / parentScale;
    dirty_ = false;  // force MarkDirty to descend
    MarkDirty();
    // These setters convert through parent_, so they must run after the new parent is linked.
    SetRotation(worldRot);
    SetPosition(worldPos);
  } else {
    // The node may already be dirty here, and MarkDirty would then return before telling its
    // watchers about the move.
    dirty_ = false;
    MarkDirty();
  }
  // The new ancestors may differ in being active, so the scene is told once link and pose are
  // settled.
  gameObject_->scene().OnActiveChanged(*gameObject_);
  return true;
}

}  // namespace engine
