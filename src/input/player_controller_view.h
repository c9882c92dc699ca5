// The player controller on the character; its presence on a body is how
// trigger volumes recognise the player.
//
// An empty shell for now: the controller's behaviour comes with the input
// work, which fills this class in.
#pragma once

#include "core/base_view.h"

class PlayerControllerView : public BaseView {
 public:
  void OnRegister() override {}
  void OnRemove() override {}
};
