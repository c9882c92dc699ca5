// scene: objects, transforms, components, the frame loop and checked handles.
//
// A Scene owns every GameObject; a GameObject owns its Transform and its
// Components. Everything that can be destroyed while others still refer to
// it derives from Object and is reached through Ref<T>, which answers null
// once the object is gone. Raw pointers handed out by this API are valid
// until the end of the current frame at least (destruction is deferred).
//
// Lifecycle of a component (as in the engines the game was designed for):
//   Awake      once, when its object is first active in the hierarchy
//              (at once for AddComponent on an active object, or when a
//              template instance has been built completely);
//   OnEnable   each time it becomes enabled while its object is active;
//   Start      once, before its first FixedUpdate or Update;
//   FixedUpdate / Update / LateUpdate   while enabled and active;
//   OnDisable  when it stops being enabled and active (SetActive(false)
//              takes effect at once);
//   OnDestroy  when Destroy() takes effect, at the end of the frame, if it
//              was ever awake.
// Trigger and contact hooks are called by the physics module through
// GameObject::SendTrigger* / SendCollision*; they reach every component of
// an active object, enabled or not.
//
// Frame order (Scene::Tick): Input hooks -> Start pass -> fixed steps (each:
// FixedUpdate, PhysicsStep hooks, RopeStep hooks) -> Start pass -> Update ->
// Routines -> Animation -> Tweens -> Particles -> LateUpdate (components,
// then hooks) -> Render -> destruction of what was destroyed this frame.
//
// A failure in a hook is a C++ exception; the scene catches it at the edge
// of the hook (Guard), writes it to the error log and goes on. A failure
// that repeats frame after frame (the same line) is written once, when it
// starts; after a frame without it, it is written again.
//
// Objects created during a walk over the scene join the next walk; objects
// destroyed during it stay until the end of the frame (inactive if the
// caller deactivated them).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/log/engine_assert.h"
#include "platform/log/log.h"
#include "platform/math/math.h"
#include "platform/time/time.h"

namespace engine {

class Scene;
class GameObject;
class Transform;
class Component;
class Collider;    // physics/physics.h
struct Collision;  // physics/physics.h

/// Base of everything a Ref can point at. Not copyable: identity matters.
class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::weak_ptr<const char> lifeToken() const { return life_; }

 private:
  std::shared_ptr<const char> life_;
};

/// A checked handle: Get() is null once the object has been destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ptr_(object) {
    if (object) life_ = object->lifeToken();
  }
  Ref(T& object) : Ref(&object) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : ptr_(other.Get()) {
    if (ptr_) life_ = other.Get()->lifeToken();
  }

  T* Get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const {
    T* p = Get();
    LL_ASSERT(p, "Ref used after its object was destroyed");
    return p;
  }
  T& operator*() const { return *operator->(); }
  void Reset() { *this = Ref(); }
  /// Whether it was ever set, even if the object is gone now.
  bool wasSet() const { return ptr_ != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const char> life_;
};

/// Where a frame hook runs; see the frame order above.
enum class FramePhase {
  Input,
  PhysicsStep,
  RopeStep,
  Routines,
  Animation,
  Tweens,
  Particles,
  LateUpdate,
  Render,
  kCount
};

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  Scene& scene() const;

  bool enabled() const { return enabled_; }
  /// Switching takes effect at once (OnEnable / OnDisable when active).
  void SetEnabled(bool enabled);
  /// Enabled, awake, its object active in the hierarchy and not destroyed.
  bool isActiveAndEnabled() const { return live_; }
  bool started() const { return started_; }

  template <class T>
  T* GetComponent() const;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The default bodies tell the scene this component has no such step.
  virtual void FixedUpdate() { wants_ &= ~kWantsFixed; }
  virtual void Update() { wants_ &= ~kWantsUpdate; }
  virtual void LateUpdate() { wants_ &= ~kWantsLate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnCollisionStay(const Collision& collision) {}
  virtual void OnCollisionExit(const Collision& collision) {}
  /// Called when this object's world pose turns stale: the first time it or
  /// an ancestor moves, turns or is re-parented after its world matrix was
  /// last read. Only while watching (WatchTransform); a component that
  /// keeps something derived from the pose reads the matrix again to hear
  /// the next change. Must not change the hierarchy.
  virtual void OnTransformChanged() {}
  void WatchTransform(bool watch);

 private:
  friend class GameObject;
  friend class Scene;
  friend class Transform;
  static constexpr uint8_t kWantsFixed = 1, kWantsUpdate = 2, kWantsLate = 4;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // OnEnable has run and OnDisable has not
  bool destroyed_ = false;
  bool watchesTransform_ = false;
  uint8_t wants_ = kWantsFixed | kWantsUpdate | kWantsLate;
};

class Transform final : public Object {
 public:
  GameObject& gameObject() const { return *gameObject_; }

  // --- hierarchy ---
  Transform* parent() const { return parent_; }
  /// Re-parents (nullptr = scene root). With worldPositionStays the world
  /// pose is kept; otherwise the local pose is kept. Refuses (returns false)
  /// a parent that is this transform or one of its descendants.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  /// Child by index; nullptr when out of range.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  Transform& root();
  bool IsChildOf(const Transform& ancestor) const;
  /// Descendant by a path of child names ("Hips/Spine/Head"); nullptr if none.
  Transform* Find(std::string_view path) const;

  // --- local pose ---
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Euler(degrees)); }

  // --- world pose ---
  Vec3 position() const;
  Quat rotation() const;
  /// Approximate world scale (exact without skew).
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const { return EulerAngles(rotation()); }
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(Euler(degrees)); }
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * axis::kForward; }
  Vec3 right() const { return rotation() * axis::kRight; }
  Vec3 up() const { return rotation() * axis::kUp; }

  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  /// Local point -> world point (position, rotation and scale).
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  /// Directions: rotation only.
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }

  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
  /// Turns so forward points at `target`.
  void LookAt(Vec3 target, Vec3 worldUp = axis::kUp);

 private:
  friend class GameObject;
  friend class Scene;
  friend class Component;
  explicit Transform(GameObject& owner) : gameObject_(&owner) {}
  void MarkDirty();
  void Clean() const;
  void DetachFromParent();

  GameObject* gameObject_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable bool dirty_ = true;
  // Components on this object that watch it (an upper bound: one removed
  // without unwatching only costs a look at the components).
  uint32_t watchers_ = 0;
  mutable Mat4 world_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
};

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Takes effect at once for this object and everything under it.
  void SetActive(bool active);

  /// Survives scene reloads (the game never reloads; kept as a marker).
  bool keepAcrossLoads() const { return keepAcrossLoads_; }
  void SetKeepAcrossLoads(bool keep) { keepAcrossLoads_ = keep; }

  /// Destroy() has been called; the object goes at the end of the frame.
  bool isDestroying() const { return destroying_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  /// Creation order number, unique within the scene (older objects are smaller).
  uint64_t id() const { return id_; }

  /// Constructs a T in place and attaches it (Awake / OnEnable at once when
  /// the object is active, unless a Scene::Construction is open).
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> component) {
    Component& ref = *component;
    Attach(std::move(component));
    return ref;
  }

  /// First component of type T (or derived), not counting destroyed ones.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  /// Depth-first search of this object and its descendants.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  /// This object, then its ancestors.
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // --- called by the physics module after each step ---
  void SendTriggerEnter(Collider& other);
  void SendTriggerExit(Collider& other);
  void SendCollisionEnter(const Collision& collision);
  void SendCollisionStay(const Collision& collision);
  void SendCollisionExit(const Collision& collision);

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  GameObject(Scene& scene, std::string name, uint64_t id);
  void Attach(std::unique_ptr<Component> component);
  template <class Hook>
  void SendToAll(const char* where, Hook&& hook);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  uint64_t id_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool keepAcrossLoads_ = false;
  bool destroying_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Log& log() { return log_; }

  /// A new active object under `parent` (nullptr = scene root), identity pose
  /// relative to its parent.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);

  /// Destruction at the end of the current frame (or of the current Tick
  /// when called between frames: at the next FlushDestroyed). Children go
  /// with their parent.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  /// Runs pending destruction now. Called by Tick at the end of each frame.
  void FlushDestroyed();

  /// An active object named exactly `name`, the oldest first; nullptr if none.
  GameObject* Find(std::string_view name) const;
  /// Every active object named `name`, oldest first.
  std::vector<GameObject*> FindAll(std::string_view name) const;
  /// Objects at the scene root, in creation order (active or not).
  std::vector<GameObject*> roots() const;
  size_t objectCount() const { return objects_.size(); }
  /// Every object in creation order, including inactive ones.
  template <class F>
  void ForEachObject(F&& f) const {
    for (size_t i = 0; i < objects_.size(); ++i) f(*objects_[i]);
  }

  // --- frame loop ---
  /// Runs one frame of `realSeconds` (see the frame order above).
  void Tick(float realSeconds);
  /// Adds a hook for a phase; lower `order` runs first, ties in adding
  /// order. Returns an id for RemoveFrameHook.
  int AddFrameHook(FramePhase phase, std::function<void()> hook, int order = 0);
  void RemoveFrameHook(int id);

  // --- per-scene modules (physics world, tween runner, settings, ...) ---
  /// The scene's T, created as T(Scene&) on first use; destroyed with the
  /// scene after every object, in reverse order of creation.
  template <class T>
  T& Module() {
    if (T* found = FindModule<T>()) return *found;
    return SetModule<T>(std::make_unique<T>(*this));
  }
  template <class T>
  T* FindModule() const {
    for (auto& m : modules_) {
      if (m->type == std::type_index(typeid(T))) return static_cast<T*>(m->get());
    }
    return nullptr;
  }
  /// Installs (or replaces) the scene's T.
  template <class T>
  T& SetModule(std::unique_ptr<T> module) {
    T& ref = *module;
    for (auto& m : modules_) {
      if (m->type == std::type_index(typeid(T))) {
        m = std::make_unique<Held<T>>(std::move(module));
        return ref;
      }
    }
    modules_.push_back(std::make_unique<Held<T>>(std::move(module)));
    return ref;
  }

  /// While one is open, components added to new objects are not woken;
  /// closing it wakes the subtree of `root` (Awake, OnEnable) in
  /// hierarchy order. Used to build a template instance completely first.
  class Construction {
   public:
    explicit Construction(Scene& scene) : scene_(scene) { ++scene_.constructionDepth_; }
    ~Construction() { --scene_.constructionDepth_; }
    Construction(const Construction&) = delete;
    Construction& operator=(const Construction&) = delete;

   private:
    Scene& scene_;
  };
  /// Wakes an object built inside a Construction (and its subtree).
  void Awaken(GameObject& root);
  bool constructing() const { return constructionDepth_ > 0; }

  /// Runs `fn`; an exception is written to the error log as
  /// "<where>: <message>" and swallowed. Returns false if it threw.
  template <class F>
  bool Guard(std::string_view where, F&& fn) {
    try {
      fn();
      return true;
    } catch (const std::exception& e) {
      ReportFailure(where, e.what());
    } catch (...) {
      ReportFailure(where, "unknown exception");
    }
    return false;
  }
  void ReportFailure(std::string_view where, std::string_view what);

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  struct HeldBase {
    std::type_index type = typeid(void);
    virtual ~HeldBase() = default;
    virtual void* get() = 0;
  };
  template <class T>
  struct Held final : HeldBase {
    explicit Held(std::unique_ptr<T> m) : module(std::move(m)) { type = typeid(T); }
    void* get() override { return module.get(); }
    std::unique_ptr<T> module;
  };
  struct FrameHook {
    int id;
    int order;
    std::function<void()> hook;
  };

  void RunHooks(FramePhase phase);
  void RunStartPass();
  void RunComponentStep(std::vector<Component*>& list, uint8_t bit, const char* where);
  void OnActiveChanged(GameObject& object);
  void WakeComponent(Component& component);
  void RefreshLive(Component& component);
  void CollectSubtree(GameObject& root, std::vector<GameObject*>& out);
  void DestroyNow(std::vector<GameObject*>& objects);

  Time time_;
  Log log_;
  // Failure lines of this frame and of the frame before, to write a fault
  // that repeats every frame only once.
  std::vector<std::string> failuresNow_, failuresBefore_;
  int64_t failureFrame_ = -1;
  std::vector<std::unique_ptr<GameObject>> objects_;
  uint64_t nextObjectId_ = 1;
  std::vector<Component*> fixedList_, updateList_, lateList_, pendingStart_;
  std::vector<GameObject*> pendingDestroyObjects_;
  std::vector<Component*> pendingDestroyComponents_;
  std::vector<FrameHook> hooks_[static_cast<int>(FramePhase::kCount)];
  int nextHookId_ = 1;
  int constructionDepth_ = 0;
  double fixedAccumulator_ = 0;
  std::vector<std::unique_ptr<HeldBase>> modules_;
};

// ---- inline template definitions ----

inline Transform& Component::transform() const {
  return gameObject_->transform();
}
inline Scene& Component::scene() const {
  return gameObject_->scene();
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* own = GetComponent<T>()) return own;
  for (Transform* child : transform_.children()) {
    if (T* found = child->gameObject().template GetComponentInChildren<T>(includeInactive)) {
      return found;
    }
  }
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (T* found = t->gameObject().template GetComponent<T>()) return found;
  }
  return nullptr;
}

}  // namespace engine
