// Base of every game mediator. The game's mediators all do the same: the
// framework sets `View`, and the view's registration and removal reach it.
// Each keeps its own name as an alias:
//   using LevelMediator = ForwardingMediator<LevelView>;
#pragma once

#include "platform/ioc/ioc.h"

class BaseMediator : public engine::ioc::Mediator {};

template <class ViewClass>
class ForwardingMediator : public BaseMediator {
 public:
  engine::Ref<ViewClass> View;
  void OnRegister() override { View->OnRegister(); }
  void OnRemove() override { View->OnRemove(); }
};
