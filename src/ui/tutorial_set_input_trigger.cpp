#include "ui/tutorial_set_input_trigger.h"

#include "core/main_context_view.h"
#include "input/player_controller_view.h"

void TutorialSetInputTrigger::Start() {
  coll = engine::Ref<engine::Collider>(GetComponent<engine::Collider>());
  if (!coll) {
    scene().log().Error("TutorialSetInputTrigger on '" + gameObject().name() + "' has no collider");
  }
}

void TutorialSetInputTrigger::OnTriggerEnter(engine::Collider& other) {
  // A report still on its way after the volume went off is not a new entry.
  if (coll && !coll->enabled()) return;
  if (!other.gameObject().GetComponent<PlayerControllerView>()) return;
  if (engine::ioc::Injected<engine::ioc::Dispatcher> dispatcher = MainContextView::Dispatcher()) {
    for (EInput input : inputs) dispatcher->Dispatch(input);
  }
  if (coll) coll->SetEnabled(false);
}
