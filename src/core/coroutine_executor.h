// Hosts the routines of the routine service; no behaviour of its own.
#pragma once

#include "platform/scene/scene.h"

class CoroutineExecutor : public engine::Component {};
