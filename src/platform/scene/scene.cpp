// The scene keeps objects in creation order (which is also the order of
// name lookups) and three step lists of components, filled at Awake. A
// component whose class does not override a step drops out of that list
// the first time it is called (the default body clears its "wants" bit).
// Destroyed components are marked and swept from the lists at the end of
// the frame, before their memory goes, so no list ever holds a dangling
// pointer while it is walked.
#include "platform/scene/scene.h"

#include <algorithm>

namespace engine {

// ---------------------------------------------------------------- Component

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  gameObject_->scene().RefreshLive(*this);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Scene& scene, std::string name, uint64_t id)
    : scene_(&scene), name_(std::move(name)), id_(id), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  scene_->OnActiveChanged(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  LL_ASSERT(component && !component->gameObject_,
            "GameObject::Attach: a null component, or one attached already");
  component->gameObject_ = this;
  Component& ref = *component;
  components_.push_back(std::move(component));
  if (!scene_->constructing() && activeInHierarchy_ && !destroying_) scene_->WakeComponent(ref);
}

template <class Hook>
void GameObject::SendToAll(const char* where, Hook&& hook) {
  if (!activeInHierarchy_) return;
  // Components added by a hook join from the next report.
  size_t count = components_.size();
  for (size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_ || !c->awoken_) continue;
    scene_->Guard(where, [&] { hook(*c); });
    if (!activeInHierarchy_) return;
  }
}

void GameObject::SendTriggerEnter(Collider& other) {
  SendToAll("OnTriggerEnter", [&](Component& c) { c.OnTriggerEnter(other); });
}
void GameObject::SendTriggerExit(Collider& other) {
  SendToAll("OnTriggerExit", [&](Component& c) { c.OnTriggerExit(other); });
}
void GameObject::SendCollisionEnter(const Collision& collision) {
  SendToAll("OnCollisionEnter", [&](Component& c) { c.OnCollisionEnter(collision); });
}
void GameObject::SendCollisionStay(const Collision& collision) {
  SendToAll("OnCollisionStay", [&](Component& c) { c.OnCollisionStay(collision); });
}
void GameObject::SendCollisionExit(const Collision& collision) {
  SendToAll("OnCollisionExit", [&](Component& c) { c.OnCollisionExit(collision); });
}

// ---------------------------------------------------------------- Scene

Scene::Scene() = default;

Scene::~Scene() {
  // Objects first (their OnDisable / OnDestroy may still use modules), then
  // the modules in reverse order of creation.
  std::vector<GameObject*> all;
  for (auto& o : objects_) {
    if (!o->transform_.parent_) CollectSubtree(*o, all);
  }
  DestroyNow(all);
  objects_.clear();
  while (!modules_.empty()) modules_.pop_back();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  auto object =
      std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), nextObjectId_++));
  GameObject& ref = *object;
  objects_.push_back(std::move(object));
  if (parent) {
    ref.transform_.parent_ = parent;
    parent->children_.push_back(&ref.transform_);
    ref.activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
  }
  return ref;
}

void Scene::Destroy(GameObject& object) {
  if (object.destroying_) return;
  object.destroying_ = true;
  pendingDestroyObjects_.push_back(&object);
}

void Scene::Destroy(Component& component) {
  // A component of an object that is going anyway goes with it.
  if (component.destroyed_ || component.gameObject_->destroying_) return;
  // Marked now so lookups skip it; its hooks run at the end of the frame.
  component.destroyed_ = true;
  RefreshLive(component);
  pendingDestroyComponents_.push_back(&component);
}

GameObject* Scene::Find(std::string_view name) const {
  for (auto& o : objects_) {
    if (o->activeInHierarchy_ && !o->destroying_ && o->name_ == name) return o.get();
  }
  // An object being destroyed is still found while it is active (it goes at
  // the end of the frame), but only after the ones that stay.
  for (auto& o : objects_) {
    if (o->activeInHierarchy_ && o->name_ == name) return o.get();
  }
  return nullptr;
}

std::vector<GameObject*> Scene::FindAll(std::string_view name) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_) {
    if (o->activeInHierarchy_ && o->name_ == name) out.push_back(o.get());
  }
  return out;
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_) {
    if (!o->transform_.parent_) out.push_back(o.get());
  }
  return out;
}

void Scene::ReportFailure(std::string_view where, std::string_view what) {
  std::string line(where);
  line += ": ";
  line += what;
  const int64_t frame = time_.frameCount();
  if (frame != failureFrame_) {
    failuresBefore_ =
        frame == failureFrame_ + 1 ? std::move(failuresNow_) : decltype(failuresNow_){};
    failuresNow_.clear();
    failureFrame_ = frame;
  }
  const auto seen = [&](const std::vector<std::string>& lines) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  if (seen(failuresNow_)) return;
  const bool repeated = seen(failuresBefore_);
  // A frame of many distinct faults keeps only the first few for the check.
  if (failuresNow_.size() < 64) failuresNow_.push_back(line);
  if (!repeated) log_.Error(line);
}

// ---- lifecycle ----

void Scene::WakeComponent(Component& c) {
  if (c.destroyed_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    fixedList_.push_back(&c);
    updateList_.push_back(&c);
    lateList_.push_back(&c);
    pendingStart_.push_back(&c);
    Guard("Awake", [&] { c.Awake(); });
  }
  RefreshLive(c);
}

void Scene::RefreshLive(Component& c) {
  bool want = c.awoken_ && c.enabled_ && !c.destroyed_ && c.gameObject_->activeInHierarchy_;
  if (want == c.live_) return;
  c.live_ = want;
  if (want) {
    Guard("OnEnable", [&] { c.OnEnable(); });
  } else {
    Guard("OnDisable", [&] { c.OnDisable(); });
  }
}

void Scene::CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (size_t i = 0; i < root.transform_.children_.size(); ++i) {
    CollectSubtree(root.transform_.children_[i]->gameObject(), out);
  }
}

void Scene::OnActiveChanged(GameObject& root) {
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  // Settle the flags first, so every hook sees the final hierarchy state.
  std::vector<GameObject*> changed;
  for (GameObject* o : subtree) {
    Transform* p = o->transform_.parent_;
    bool active = o->activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
    if (active != o->activeInHierarchy_) {
      o->activeInHierarchy_ = active;
      changed.push_back(o);
    }
  }
  if (constructing()) return;
  for (GameObject* o : changed) {
    // Components added by a hook are woken by Attach; walk a fixed count.
    size_t count = o->components_.size();
    for (size_t i = 0; i < count && i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (o->activeInHierarchy_ && !o->destroying_) {
        WakeComponent(c);
      } else {
        RefreshLive(c);
      }
    }
  }
}

void Scene::Awaken(GameObject& root) {
  if (constructing()) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  for (GameObject* o : subtree) {
    if (!o->activeInHierarchy_ || o->destroying_) continue;
    size_t count = o->components_.size();
    for (size_t i = 0; i < count && i < o->components_.size(); ++i) {
      WakeComponent(*o->components_[i]);
    }
  }
}

// ---- frame loop ----

int Scene::AddFrameHook(FramePhase phase, std::function<void()> hook, int order) {
  auto& list = hooks_[static_cast<int>(phase)];
  int id = nextHookId_++;
  FrameHook entry{id, order, std::move(hook)};
  auto at = std::upper_bound(list.begin(), list.end(), order,
                             [](int o, const FrameHook& h) { return o < h.order; });
  list.insert(at, std::move(entry));
  return id;
}

void Scene::RemoveFrameHook(int id) {
  for (auto& list : hooks_) {
    for (auto& h : list) {
      if (h.id == id) h.hook = nullptr;  // swept after the walk
    }
  }
}

void Scene::RunHooks(FramePhase phase) {
  auto& list = hooks_[static_cast<int>(phase)];
  size_t count = list.size();
  for (size_t i = 0; i < count && i < list.size(); ++i) {
    if (!list[i].hook) continue;
    auto hook = list[i].hook;  // the list may grow while it runs
    Guard("frame hook", hook);
  }
  std::erase_if(list, [](const FrameHook& h) { return !h.hook; });
}

void Scene::RunStartPass() {
  // Start may create components that also need a Start this pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c || c->started_ || c->destroyed_) {
      pendingStart_[i] = nullptr;
      continue;
    }
    if (!c->live_) continue;  // waits until it is enabled and active
    c->started_ = true;
    pendingStart_[i] = nullptr;
    Guard("Start", [&] { c->Start(); });
  }
  std::erase(pendingStart_, nullptr);
}

void Scene::RunComponentStep(std::vector<Component*>& list, uint8_t bit, const char* where) {
  size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (!c) continue;
    if (!(c->wants_ & bit)) {
      list[i] = nullptr;
      continue;
    }
    if (!c->live_ || !c->started_) continue;
    Guard(where, [&] {
      if (bit == Component::kWantsFixed) {
        c->FixedUpdate();
      } else if (bit == Component::kWantsUpdate) {
        c->Update();
      } else {
        c->LateUpdate();
      }
    });
    if (!(c->wants_ & bit)) list[i] = nullptr;
  }
}

void Scene::Tick(float realSeconds) {
  time_.BeginFrame(realSeconds);
  RunHooks(FramePhase::Input);
  RunStartPass();

  // Fixed steps in game time. At most a third of a second of game time per
  // frame, and never more than kMaxStepsPerFrame steps, so a tiny step
  // length cannot stall a frame.
  constexpr int kMaxStepsPerFrame = 100;
  fixedAccumulator_ += time_.deltaTime();
  double cap =
      std::max<double>(time_.maximumDeltaTime() * time_.timeScale(), time_.fixedDeltaTime());
  if (fixedAccumulator_ > cap) fixedAccumulator_ = cap;
  int steps = 0;
  while (fixedAccumulator_ >= time_.fixedDeltaTime() * (1.0 - 1e-9) && steps < kMaxStepsPerFrame) {
    float step = time_.fixedDeltaTime();
    time_.BeginFixedStep();
    RunComponentStep(fixedList_, Component::kWantsFixed, "FixedUpdate");
    RunHooks(FramePhase::PhysicsStep);
    RunHooks(FramePhase::RopeStep);
    time_.EndFixedStep();
    fixedAccumulator_ -= step;
    ++steps;
  }
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  RunStartPass();
  RunComponentStep(updateList_, Component::kWantsUpdate, "Update");
  RunHooks(FramePhase::Routines);
  RunHooks(FramePhase::Animation);
  RunHooks(FramePhase::Tweens);
  RunHooks(FramePhase::Particles);
  RunComponentStep(lateList_, Component::kWantsLate, "LateUpdate");
  RunHooks(FramePhase::LateUpdate);
  RunHooks(FramePhase::Render);
  FlushDestroyed();
}

// ---- destruction ----

void Scene::DestroyNow(std::vector<GameObject*>& objects) {
  for (GameObject* o : objects) {
    o->destroying_ = true;
    for (auto& c : o->components_) {
      if (c->live_) {
        c->live_ = false;
        Guard("OnDisable", [&] { c->OnDisable(); });
      }
    }
  }
  for (GameObject* o : objects) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        Guard("OnDestroy", [&] { c->OnDestroy(); });
      }
      c->destroyed_ = true;
    }
  }
}

void Scene::FlushDestroyed() {
  // OnDestroy may destroy more; loop until nothing is pending.
  while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
    std::vector<Component*> components;
    components.swap(pendingDestroyComponents_);
    for (Component* c : components) {
      if (c->awoken_) Guard("OnDestroy", [&] { c->OnDestroy(); });
    }

    std::vector<GameObject*> roots;
    roots.swap(pendingDestroyObjects_);
    std::vector<GameObject*> rootsSorted = roots;
    std::sort(rootsSorted.begin(), rootsSorted.end());
    auto isRoot = [&](const GameObject* o) {
      return std::binary_search(rootsSorted.begin(), rootsSorted.end(), o);
    };
    std::vector<GameObject*> doomed;
    for (GameObject* o : roots) {
      // A child whose ancestor also goes is collected with the ancestor.
      bool ancestorGoes = false;
      for (Transform* p = o->transform_.parent_; p; p = p->parent_) {
        if (isRoot(&p->gameObject())) {
          ancestorGoes = true;
          break;
        }
      }
      if (!ancestorGoes) CollectSubtree(*o, doomed);
    }
    DestroyNow(doomed);

    // Sweep dead components out of the step lists before memory goes.
    // Entries a step already nulled (it is no longer wanted) go with them.
    for (auto* list : {&fixedList_, &updateList_, &lateList_, &pendingStart_}) {
      std::erase_if(*list, [](Component* c) { return !c || c->destroyed_; });
    }

    for (Component* c : components) {
      GameObject& owner = *c->gameObject_;
      std::erase_if(owner.components_,
                    [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    std::vector<GameObject*> doomedSorted = doomed;
    std::sort(doomedSorted.begin(), doomedSorted.end());
    auto isDoomed = [&](const GameObject* o) {
      return std::binary_search(doomedSorted.begin(), doomedSorted.end(), o);
    };
    // Each parent that stays loses its doomed children in one sweep (one
    // removal at a time is quadratic in the number of children).
    std::vector<Transform*> keptParents;
    for (GameObject* o : doomed) {
      Transform* p = o->transform_.parent_;
      if (p && !isDoomed(p->gameObject_)) keptParents.push_back(p);
    }
    std::sort(keptParents.begin(), keptParents.end());
    keptParents.erase(std::unique(keptParents.begin(), keptParents.end()), keptParents.end());
    for (Transform* p : keptParents) {
      std::erase_if(p->children_, [&](const Transform* c) { return isDoomed(c->gameObject_); });
    }
    for (GameObject* o : doomed) {
      o->transform_.parent_ = nullptr;
      o->transform_.children_.clear();
    }
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) {
      return std::binary_search(doomedSorted.begin(), doomedSorted.end(), o.get());
    });
  }
}

}  // namespace engine
