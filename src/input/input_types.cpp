/*
 * Fills the caller's registry and keeps no state of its own.
 */
#include "input/input_types.h"

#include "core/e_input.h"
#include "input/player_controller_view.h"

void RegisterInputTypes(engine::TypeRegistry& registry) {
  // Names and numbers are literals, so renumbering EInput does not update them; the spelling
  // "Swip" is part of the name data files use.
  registry.Enum<EInput>("EInput", {{"PlayerInputEnable", 0},
                                   {"PlayerInputDisable", 1},
                                   {"PlayerInputSwipUpEnable", 2},
                                   {"PlayerInputSwipDownEnable", 3},
                                   {"PlayerInputSwipLeftEnable", 4},
                                   {"PlayerInputSwipRightEnable", 5}});
  registry.Component<PlayerControllerView>("PlayerControllerView");
}
