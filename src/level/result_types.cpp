/*
 * Binds the components that end a run. The finish volume's collider is left out because the view
 * fetches it at registration; the death volume has nothing to set.
 */
#include "level/result_types.h"

#include "level/death_trigger_view.h"
#include "level/finish_trigger_view.h"
#include "level/treasure_view.h"

void RegisterResultTypes(engine::TypeRegistry& registry) {
  registry.Component<FinishTriggerView>("FinishTriggerView")
      .Field("treasureView", &FinishTriggerView::treasureView)
      .Field("confetti", &FinishTriggerView::confetti);
  registry.Component<TreasureView>("TreasureView").Field("animator", &TreasureView::animator);
  registry.Component<DeathTriggerView>("DeathTriggerView");
}
