/*
 * Requests the world template with no parent. The level, character and rope steps parent their
 * templates to this view, so it comes before them.
 */
#include "level/world_create_command.h"

#include "core/model_dictionary.h"
#include "core/template_view_load.h"
#include "level/world_view.h"

void WorldCreateCommand::Execute() {
  LoadTemplateWithView<WorldView>(*dispatcher, std::string(PATH), nullptr, "WorldView",
                                  [this](WorldView& view) { Action(view); });
}

void WorldCreateCommand::Action(WorldView& worldView) {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  // The dictionary is looked up here and not in Execute, so the world is created even when the
  // payload carries none.
  if (!keyValuePairs) return;
  keyValuePairs->AddView("WorldView", worldView);
}
