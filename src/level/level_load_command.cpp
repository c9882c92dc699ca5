/*
 * Requests the level template that "CurrentLevel" selects and lists its view on arrival. The cycle
 * and world steps must have run, since both of their entries are read here.
 */
#include "level/level_load_command.h"

#include <string>

#include "core/e_levels.h"
#include "core/template_view_load.h"
#include "level/level_view.h"
#include "level/world_view.h"

void LevelLoadCommand::Execute() {
  keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  const int32_t currentLevel = keyValuePairs->Int("CurrentLevel");
  WorldView& worldView = keyValuePairs->View<WorldView>("WorldView");
  // The prefix already ends in a slash, so the name is appended directly; a template's file name
  // must match what ELevelsName returns.
  const std::string path = std::string(LEVELPATH) + ELevelsName(static_cast<ELevels>(currentLevel));
  LoadTemplateWithView<LevelView>(*dispatcher, path, &worldView.transform(), "LevelView",
                                  [this](LevelView& view) { Action(view); });
}

void LevelLoadCommand::Action(LevelView& levelView) {
  keyValuePairs->AddView("LevelView", levelView);
}
