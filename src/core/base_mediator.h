// Base of every game mediator. Each mediator has a member `engine::Ref<Its
// view class> View`, set by the framework, and only forwards OnRegister and
// OnRemove to that view.
#pragma once

#include "platform/ioc/ioc.h"

class BaseMediator : public engine::ioc::Mediator {};
