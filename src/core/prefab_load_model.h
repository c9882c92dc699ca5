// The payload of EGlobal::PrefabLoad: which template, under which parent,
// and what to call with the new instance.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/scene.h"

class PrefabLoadModel {
 public:
  using Callback = std::function<void(engine::GameObject& instance)>;

  /// `parent` null: the scene root. `action` may be empty.
  PrefabLoadModel(std::string path, engine::Transform* parent, Callback action)
      : path(std::move(path)), parent(parent), action(std::move(action)) {}

  /// Resource path without extension, "Prefabs/World/World".
  const std::string& Path() const { return path; }
  /// Null for the scene root.
  engine::Transform* Parent() const { return parent.Get(); }
  const Callback& Action() const { return action; }

 private:
  std::string path;
  engine::Ref<engine::Transform> parent;
  Callback action;
};
