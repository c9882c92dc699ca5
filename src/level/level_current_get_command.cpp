#include "level/level_current_get_command.h"

#include "core/model_dictionary.h"
#include "platform/settings/settings.h"

void LevelCurrentGetCommand::Execute() {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  engine::Settings& settings = scene->Module<engine::Settings>();
  int32_t level = 0;
  if (settings.HasKey(LEVELKEY)) {
    level = settings.GetInt(LEVELKEY);
  } else {
    settings.SetInt(LEVELKEY, 0);
  }
  keyValuePairs->Add("Level", level);
}
