#include "character/rope/cord_rope_create_command.h"

#include <stdexcept>
#include <string>

#include "character/character_view.h"
#include "character/rope/cord_rope_view.h"
#include "character/rope/cord_solver_view.h"
#include "core/e_global.h"
#include "core/prefab_load_model.h"

void CordRopeCreateCommand::Execute() {
  keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  CordSolverView& solverView = keyValuePairs->View<CordSolverView>("CordSolverView");
  dispatcher->Dispatch(EGlobal::PrefabLoad,
                       PrefabLoadModel(std::string(PATH), &solverView.transform(),
                                       [this](engine::GameObject& instance) { Action(instance); }));
}

void CordRopeCreateCommand::Action(engine::GameObject& instance) {
  CordRopeView* ropeView = instance.GetComponent<CordRopeView>();
  if (!ropeView)
    throw std::runtime_error(std::string(PATH) + ": the root '" + instance.name() +
                             "' has no CordRopeView");
  CharacterView& character = keyValuePairs->View<CharacterView>("PlayerCharacterView");
  engine::Transform* hand = character.RopeAttachmentTransform();
  if (!hand)
    throw std::runtime_error("CharacterView on '" + character.gameObject().name() +
                             "' has no ropeAttachmentTransform to tie the rope to");
  ropeView->InitRopeAttachment(*hand);
  character.InitRope(*ropeView);
}
