// Base of every game view. A view registers with the first context directly
// (no search of its ancestors), so views created anywhere in the scene, and
// during the start-up itself, register at once; with no context it stays
// unregistered, without injected members or a mediator.
#pragma once

#include "platform/ioc/ioc.h"

class IVFXService;
class ITutorialService;
class IHapticsService;
class IAnalyticsService;

class BaseView : public engine::ioc::View {
 public:
  void Inject(engine::ioc::Injector& injector) override;
  void bubbleToContext(engine::ioc::View& view, engine::ioc::RegistrationKind kind,
                       bool finalTry) override;

  /// Called once the view is registered and mediated; views add their listeners
  /// here, through `listeners` (engine::ioc::View).
  virtual void OnRegister() = 0;
  /// Called when the view's object is destroyed; the listeners the view added
  /// to its `listeners` set go right after, by themselves.
  virtual void OnRemove() = 0;

  engine::ioc::Injected<engine::ioc::Dispatcher> dispatcher;
  engine::ioc::Injected<IVFXService> vfxService;
  engine::ioc::Injected<ITutorialService> tutorialService;
  engine::ioc::Injected<IHapticsService> hapticsService;
  engine::ioc::Injected<IAnalyticsService> analyticsService;
};
