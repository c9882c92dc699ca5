/*
 * Loads the rope prefab with the solver view's transform as parent and finishes in Action once the
 * rope's view is handed back. Both steps look views up in the same model dictionary, so
 * CordSolverView must be in it before Execute and PlayerCharacterView before Action.
 */
#include "character/rope/cord_rope_create_command.h"

#include <stdexcept>
#include <string>

#include "character/character_view.h"
#include "character/rope/cord_rope_view.h"
#include "character/rope/cord_solver_view.h"
#include "core/template_view_load.h"

void CordRopeCreateCommand::Execute() {
  keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  CordSolverView& solverView = keyValuePairs->View<CordSolverView>("CordSolverView");
  LoadTemplateWithView<CordRopeView>(*dispatcher, std::string(PATH), &solverView.transform(),
                                     "CordRopeView", [this](CordRopeView& view) { Action(view); });
}

void CordRopeCreateCommand::Action(CordRopeView& ropeView) {
  CharacterView& character = keyValuePairs->View<CharacterView>("PlayerCharacterView");
  engine::Transform* hand = character.RopeAttachmentTransform();
  if (!hand)
    throw std::runtime_error("CharacterView on '" + character.gameObject().name() +
                             "' has no ropeAttachmentTransform to tie the rope to");
  // The attachments get their target first, so InitRope receives a rope already tied to the hand.
  ropeView.InitRopeAttachment(*hand);
  character.InitRope(ropeView);
}
