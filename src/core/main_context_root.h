// The game's context: binds the services, the commands of every event key
// and the view-to-mediator pairs, then launches (which runs the start-up
// and the first stage load before the constructor returns).
#pragma once

#include "platform/ioc/ioc.h"

class MainContextView;

class MainContextRoot : public engine::ioc::Context {
 public:
  MainContextRoot(MainContextView& view, engine::Scene& scene);

 protected:
  void addCoreComponents() override;
  void instantiateCoreComponents() override;
  void mapBindings() override;
};
