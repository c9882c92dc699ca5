// Assembling a stage from templates: load one under a parent and hand its
// root's view to the caller. Every step of the stage (world, level,
// character, rope solver, rope, HUD, pop-ups) goes through here, so they all
// fail the same way.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/e_global.h"
#include "core/prefab_load_model.h"
#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

/// The view `V` on `root`, the instance of the template at `path`. A root
/// without one is a std::runtime_error naming the path, the root and the view
/// (`viewName`), so the stage's next step never runs against a missing piece.
template <class V>
V& RequireRootView(engine::GameObject& root, std::string_view path, std::string_view viewName) {
  V* view = root.GetComponent<V>();
  if (!view)
    throw std::runtime_error(std::string(path) + ": the root '" + root.name() + "' has no " +
                             std::string(viewName));
  return *view;
}

/// Dispatches EGlobal::PrefabLoad for `path` under `parent` (null: the scene
/// root) and calls `use(V&)` with the instance's root view before the dispatch
/// returns. A template that does not load is the loader's error line and
/// `use` is not called; a root without `V` throws (RequireRootView).
template <class V, class Use>
void LoadTemplateWithView(engine::ioc::Dispatcher& dispatcher, std::string path,
                          engine::Transform* parent, std::string_view viewName, Use use) {
  PrefabLoadModel model(
      path, parent,
      [path, name = std::string(viewName), use = std::move(use)](engine::GameObject& instance) {
        use(RequireRootView<V>(instance, path, name));
      });
  dispatcher.Dispatch(EGlobal::PrefabLoad, std::move(model));
}
