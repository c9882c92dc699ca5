/*
 * Forwards registration and removal to the solver view, which does nothing on either.
 */
#pragma once

#include "character/rope/cord_solver_view.h"
#include "core/base_mediator.h"

class CordSolverMediator : public BaseMediator {
 public:
  engine::Ref<CordSolverView> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
