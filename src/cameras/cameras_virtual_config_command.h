// A step of every stage load, after the rope exists: points the camera rig
// at the new character and puts the real camera at the character's camera
// start node. Outside a sequence (no model dictionary) it does nothing.
//
// It relies on the rig object "VirtualCameras", the main camera and the
// dictionary's "PlayerCharacterView", which the start-up and the earlier
// steps make; a missing one is a failure (an exception naming it) that
// ends the sequence.
#pragma once

#include "core/base_command.h"

class CamerasVirtualConfigCommand : public BaseCommand {
 public:
  void Execute() override;
};
