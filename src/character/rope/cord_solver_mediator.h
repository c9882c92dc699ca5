#pragma once

#include "character/rope/cord_solver_view.h"
#include "core/base_mediator.h"

using CordSolverMediator = ForwardingMediator<CordSolverView>;
