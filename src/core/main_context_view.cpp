/*
 * Builds the game's context when the start object wakes, and answers static queries through a
 * reference that turns empty with its object.
 */
#include "core/main_context_view.h"

#include "core/main_context_root.h"

engine::Ref<MainContextView> MainContextView::instance;
engine::ioc::Injected<engine::ioc::Dispatcher> MainContextView::dispatcher;

bool MainContextView::Debug() {
  MainContextView* view = instance.Get();
  return view && view->debug;
}

ELevels MainContextView::Level() {
  MainContextView* view = instance.Get();
  return view ? view->level : ELevels::None;
}

void MainContextView::Awake() {
  // Set before the context is built, because the start-up runs inside that construction and may
  // already ask Debug() and Level().
  instance = engine::Ref<MainContextView>(this);
  dispatcher = {};
  auto context = std::make_unique<MainContextRoot>(*this, scene());
  engine::ioc::Context& root = *context;
  SetContext(std::move(context));
  dispatcher = engine::ioc::Injected<engine::ioc::Dispatcher>(root.sharedDispatcher());
  gameObject().SetKeepAcrossLoads(true);
}
