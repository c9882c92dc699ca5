/*
 * Requests the rope solver template under the world and, once its view arrives, lists it in the
 * dictionary for later steps. The world step has to run first.
 */
#include "level/cord_solver_create_command.h"

#include <string>

#include "character/rope/cord_solver_view.h"
#include "core/template_view_load.h"
#include "level/world_view.h"

void CordSolverCreateCommand::Execute() {
  keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  WorldView& worldView = keyValuePairs->View<WorldView>("WorldView");
  // The lambda holds this without owning it: the command must outlive the load.
  LoadTemplateWithView<CordSolverView>(*dispatcher, std::string(PATH), &worldView.transform(),
                                       "CordSolverView",
                                       [this](CordSolverView& view) { Action(view); });
}

void CordSolverCreateCommand::Action(CordSolverView& solverView) {
  keyValuePairs->AddView("CordSolverView", solverView);
}
