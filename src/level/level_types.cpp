/*
 * Makes the level enumeration and its components known to the registry by name. The finish,
 * treasure and death volumes are registered separately, in RegisterResultTypes.
 */
#include "level/level_types.h"

#include "core/e_levels.h"
#include "level/checkpoint_trigger_view.h"
#include "level/level_view.h"
#include "level/world_view.h"

void RegisterLevelTypes(engine::TypeRegistry& registry) {
  // The cycle step uses End as its length, so 0 to 4 are in rotation while -2 and -1 stay outside
  // it. A level added before End shifts End here too.
  registry.Enum<ELevels>("ELevels", {{"Level_1", -2},
                                     {"None", -1},
                                     {"Level_1F", 0},
                                     {"Level_2F", 1},
                                     {"Level_3F", 2},
                                     {"Level_4F", 3},
                                     {"Level_5F", 4},
                                     {"End", 5}});
  registry.Component<WorldView>("WorldView");
  // Only what the template sets is bound; Init computes the distances and InitPlayer supplies the
  // controller.
  registry.Component<LevelView>("LevelView")
      .Field("playerStartTransform", &LevelView::playerStartTransform)
      .Field("checkpoints", &LevelView::checkpoints);
  registry.Component<CheckpointTriggerView>("CheckpointTriggerView");
}
