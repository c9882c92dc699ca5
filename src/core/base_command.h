// Base of every game command: what each command receives by injection.
#pragma once

#include <memory>

#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

class ICoroutineService;
class IVFXService;
class ITutorialService;
class IHapticsService;
class IAnalyticsService;

class BaseCommand : public engine::ioc::Command {
 public:
  void Inject(engine::ioc::Injector& injector) override;

  engine::ioc::Injected<engine::ioc::Dispatcher> dispatcher;
  /// The record of the dispatch that runs this command; in a sequence, the
  /// one record all its steps share.
  std::shared_ptr<engine::ioc::EventRecord> eventData;
  engine::ioc::Injected<ICoroutineService> CoroutineService;
  engine::ioc::Injected<IVFXService> vfxService;
  engine::ioc::Injected<ITutorialService> tutorialService;
  engine::ioc::Injected<IHapticsService> hapticsService;
  engine::ioc::Injected<IAnalyticsService> analyticsService;
  /// The engine the command works in (log, resources, settings, time).
  engine::Scene* scene = nullptr;
};
