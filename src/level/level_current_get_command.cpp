/*
 * Reads the win count from the settings and passes it on through the model dictionary carried by
 * the event.
 */
#include "level/level_current_get_command.h"

#include <string>

#include "core/level_count.h"
#include "core/model_dictionary.h"
#include "platform/settings/settings.h"

void LevelCurrentGetCommand::Execute() {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  engine::Settings& settings = scene->Module<engine::Settings>();
  if (!settings.HasKey(LEVELKEY)) {
    // Highest lets a larger count, stored meanwhile by another game on the same settings, win over
    // this 0.
    settings.SetInt(LEVELKEY, 0, engine::SettingsMerge::Highest);
  } else if (level_count::IsBad(settings)) {
    // Left in the file: the next win writes a good value over it.
    scene->log().Error("setting \"level\" is " + std::to_string(settings.GetInt(LEVELKEY)) +
                       " (a count of levels won cannot be negative); playing as 0");
  }
  keyValuePairs->Add("Level", level_count::Read(settings));
}
