// Base of every game service: what each service receives by injection.
#pragma once

#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

class ICoroutineService;

class BaseService : public engine::ioc::Injectable {
 public:
  void Inject(engine::ioc::Injector& injector) override;

  engine::ioc::Injected<engine::ioc::Dispatcher> dispatcher;
  engine::ioc::Injected<ICoroutineService> coroutineService;
  /// The engine the service works in; null until injected.
  engine::Scene* scene = nullptr;
};
