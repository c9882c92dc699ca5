// Base of the in-game display view.
#pragma once

#include "core/base_view.h"

class BaseUIView : public BaseView {};
