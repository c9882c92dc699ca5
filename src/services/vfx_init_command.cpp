#include "services/vfx_init_command.h"

#include <memory>

#include "core/ivfx_service.h"
#include "core/model_dictionary.h"
#include "level/world_view.h"

void VFXInitCommand::Execute() {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  // Outside a stage load, or without a world (its template failed): the
  // service keeps the world it had.
  if (!keyValuePairs || !keyValuePairs->ContainsKey("WorldView") || !vfxService) return;
  const auto* worldView = std::any_cast<engine::Ref<WorldView>>(&keyValuePairs->at("WorldView"));
  if (!worldView || !*worldView) return;
  vfxService->InitWorld(worldView->Get()->gameObject());
}
