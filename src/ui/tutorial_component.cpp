/*
 * Start decides once, from the stored pass, whether to listen for the win that records it or to
 * switch the listed objects off.
 */
#include "ui/tutorial_component.h"

#include "core/e_global.h"
#include "core/main_context_view.h"
#include "ui/tutorial_service.h"

void TutorialComponent::Start() {
  if (!TutorialService::Instance(scene()).CheckTutorialPass(tutorialKey)) {
    dispatcher_ = MainContextView::Dispatcher();
    if (dispatcher_) listeners_.Add(*dispatcher_, EGlobal::Win, this, &TutorialComponent::OnWin);
    return;
  }
  for (const engine::Ref<engine::GameObject>& object : tutorialObjects) {
    if (engine::GameObject* found = object.Get()) found->SetActive(false);
  }
}

void TutorialComponent::OnWin() {
  // Leaves tutorialObjects as they are; a stored pass takes effect at a later Start.
  TutorialService::Instance(scene()).SetTutorialPass(tutorialKey);
}

void TutorialComponent::OnDestroy() {
  // The Win listener holds this pointer, so it must not outlive the component.
  listeners_.Clear();
}
