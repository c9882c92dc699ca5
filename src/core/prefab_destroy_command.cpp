#include "core/prefab_destroy_command.h"

void PrefabDestroyCommand::Execute() {
  const std::any& payload = eventData->payload();
  const std::string name =
      payload.has_value() ? std::any_cast<std::string>(payload) : std::string();
  if (name.empty()) {
    scene->log().Error("PrefabName is null or empty");
    return;
  }
  PrefabDestroy(name);
}

void PrefabDestroyCommand::PrefabDestroy(const std::string& name) {
  engine::GameObject* found = scene->Find(name);
  if (!found) {
    scene->log().Info("GameObject.Find " + name + " = NULL");
    return;
  }
  // Inactive at once, so a load of the same template in this frame is the
  // only active object of that name; the object goes at the end of the frame.
  found->SetActive(false);
  scene->Destroy(*found);
}
