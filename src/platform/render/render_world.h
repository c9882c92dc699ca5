// The live drawable components of one scene, kept by the components
// themselves (OnEnable adds, OnDisable removes), so a frame walks only what
// it draws. Internal to the render module.
#pragma once

#include <vector>

#include "platform/render/render.h"

namespace engine {

class RenderWorld : public Object {
 public:
  explicit RenderWorld(Scene&) {}

  std::vector<MeshRenderer*> meshes;
  std::vector<Camera*> cameras;
  std::vector<DirectionalLight*> lights;
  std::vector<ContactShadow*> shadows;
  std::vector<RopeRenderer*> ropes;

  template <class T>
  static void Add(std::vector<T*>& list, T& component) {
    if (component.slot_ >= 0) return;
    component.slot_ = static_cast<int>(list.size());
    list.push_back(&component);
  }
  template <class T>
  static void Remove(std::vector<T*>& list, T& component) {
    int slot = component.slot_;
    if (slot < 0 || slot >= static_cast<int>(list.size()) || list[slot] != &component) return;
    T* last = list.back();
    list[slot] = last;
    last->slot_ = slot;
    list.pop_back();
    component.slot_ = -1;
  }

  /// The live component whose object is oldest (lists are not in creation order).
  template <class T, class Accept>
  static T* Oldest(const std::vector<T*>& list, Accept&& accept) {
    T* best = nullptr;
    for (T* c : list) {
      if (!accept(*c)) continue;
      if (!best || c->gameObject().id() < best->gameObject().id()) best = c;
    }
    return best;
  }
};

}  // namespace engine
