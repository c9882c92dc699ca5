/*
 * Turns the count of levels won into the template to load. "Level" must be in the dictionary
 * first, unless debug mode supplies the level.
 */
#include "level/level_cycle_get_command.h"

#include "core/e_levels.h"
#include "core/main_context_view.h"
#include "core/model_dictionary.h"

void LevelCycleGetCommand::Execute() {
  std::shared_ptr<ModelDictionary> keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  constexpr int32_t kCycleLength = static_cast<int32_t>(ELevels::End);  // templates in the cycle
  // With End at 5, a count of 7 gives 2 (Level_3F) and a count of 5 wraps to 0 (Level_1F). The
  // debug level is taken without the modulo.
  const int32_t level = MainContextView::Debug() ? static_cast<int32_t>(MainContextView::Level())
                                                 : keyValuePairs->Int("Level") % kCycleLength;
  keyValuePairs->Add("CurrentLevel", level);
}
