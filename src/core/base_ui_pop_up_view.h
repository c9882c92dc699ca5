// Base of the result pop-up views.
#pragma once

#include "core/base_ui_view.h"

class BaseUIPopUpView : public BaseUIView {};
