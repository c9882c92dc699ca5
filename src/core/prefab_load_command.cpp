/*
 * Turns a load request into a live object: Execute unpacks the payload, then PrefabLoad loads the
 * template, instantiates it, names it and hands it over. Each failure returns before the callback.
 */
#include "core/prefab_load_command.h"

#include "platform/resources/resources.h"

void PrefabLoadCommand::Execute() {
  const std::any& payload = eventData->payload();
  if (!payload.has_value()) {
    scene->log().Error("PrefabLoadModel = NULL");
    return;
  }
  // A copy: the callback may dispatch, and nothing here should change under it.
  const PrefabLoadModel model = std::any_cast<const PrefabLoadModel&>(payload);
  PrefabLoad(model.Path(), model.Parent(), model.Action());
}

void PrefabLoadCommand::PrefabLoad(const std::string& path, engine::Transform* parent,
                                   const PrefabLoadModel::Callback& action) {
  if (path.empty()) {
    scene->log().Error("PrefabPath is Null or Empty!");
    return;
  }
  engine::Resources& resources = scene->Module<engine::Resources>();
  std::shared_ptr<const engine::Template> prefab = resources.LoadTemplate(path);
  if (!prefab) {
    scene->log().Error("Resources.Load " + path + " = NULL");
    return;
  }
  engine::GameObject* instance = resources.Instantiate(*prefab, parent);
  if (!instance) return;  // the loader has written why
  // Named before the callback runs, so the callback already sees the template's name, the one
  // PrefabDestroyCommand can later find the object by.
  instance->SetName(prefab->name());
  if (action) action(*instance);
}
