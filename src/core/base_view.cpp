/*
 * Hands views their shared services and sends their registration requests to the first context.
 */
#include "core/base_view.h"

#include "core/ianalytics_service.h"
#include "core/ihaptics_service.h"
#include "core/itutorial_service.h"
#include "core/ivfx_service.h"

void BaseView::Inject(engine::ioc::Injector& injector) {
  dispatcher = injector.GetNamed<engine::ioc::Dispatcher>(engine::ioc::kContextDispatcher);
  vfxService = injector.Get<IVFXService>();
  tutorialService = injector.Get<ITutorialService>();
  hapticsService = injector.Get<IHapticsService>();
  analyticsService = injector.Get<IAnalyticsService>();
}

void BaseView::bubbleToContext(engine::ioc::View& view, engine::ioc::RegistrationKind kind,
                               bool /*finalTry*/) {
  // The final-try flag is ignored because there is no ancestor search to conclude; each call asks
  // the context directly, and without one it does nothing.
  engine::ioc::Context* context = engine::ioc::Context::firstContext();
  if (context) context->HandleRegistration(view, kind);
}
