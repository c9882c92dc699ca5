/*
 * Describes ELevels and the level components to the type registry, including the LevelView fields
 * that templates set.
 */
#include "level/level_types.h"

#include "core/e_levels.h"
#include "level/checkpoint_trigger_view.h"
#include "level/level_view.h"
#include "level/world_view.h"

void RegisterLevelTypes(engine::TypeRegistry& registry) {
// Turns each listed member into a {"name", value} pair, so names and values come from one list.
#define LASHLINE_ELEVELS_NAME(name, value) {#name, value},
  registry.Enum<ELevels>("ELevels", {LASHLINE_ELEVELS_MEMBERS(LASHLINE_ELEVELS_NAME)});
#undef LASHLINE_ELEVELS_NAME
  registry.Component<WorldView>("WorldView");
  registry.Component<LevelView>("LevelView")
      .Field("playerStartTransform", &LevelView::playerStartTransform)
      .Field("checkpoints", &LevelView::checkpoints);
  registry.Component<CheckpointTriggerView>("CheckpointTriggerView");
}
