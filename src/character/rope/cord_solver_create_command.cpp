/*
 * Requests the solver prefab under the world view and, when the instance arrives, puts its
 * CordSolverView into the run's model dictionary. CordRopeCreateCommand looks the view up under
 * the same key, so this has to finish first.
 */
#include "character/rope/cord_solver_create_command.h"

#include <string>

#include "character/rope/cord_solver_view.h"
#include "core/e_global.h"
#include "core/prefab_load_model.h"
#include "level/world_view.h"

void CordSolverCreateCommand::Execute() {
  keyValuePairs = ModelDictionary::From(*eventData);
  if (!keyValuePairs) return;
  WorldView& worldView = keyValuePairs->View<WorldView>("WorldView");
  dispatcher->Dispatch(EGlobal::PrefabLoad,
                       PrefabLoadModel(std::string(PATH), &worldView.transform(),
                                       [this](engine::GameObject& instance) { Action(instance); }));
}

void CordSolverCreateCommand::Action(engine::GameObject& instance) {
  CordSolverView* solverView = instance.GetComponent<CordSolverView>();
  // The component is looked for on the instance's root; without it the dictionary gets no entry.
  if (!solverView) {
    scene->log().Error(std::string(PATH) + ": the root '" + instance.name() +
                       "' has no CordSolverView");
    return;
  }
  keyValuePairs->AddView("CordSolverView", *solverView);
}
