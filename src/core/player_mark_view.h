// What trigger volumes look for to tell the player's body from any other:
// the player controller, put on the character's object at every stage load,
// is one. A volume asks GetComponent<PlayerMarkView>() (and may keep a Ref
// to it) without knowing the controls behind the mark, so the character's
// own volumes need not know the input folder.
#pragma once

#include "core/base_view.h"

class PlayerMarkView : public BaseView {};
