/*
 * Adds the event keys, the context view with its debug settings, and the routine host to the
 * caller's registry.
 */
#include "core/core_types.h"

#include "core/coroutine_executor.h"
#include "core/e_global.h"
#include "core/main_context_view.h"

void RegisterCoreTypes(engine::TypeRegistry& registry) {
#define LASHLINE_EGLOBAL_NAME(name, value) {#name, value},
  // Expands to pairs such as {"AppStart", 1}, so a key added to the list needs no edit here.
  registry.Enum<EGlobal>("EGlobal", {LASHLINE_EGLOBAL_KEYS(LASHLINE_EGLOBAL_NAME)});
#undef LASHLINE_EGLOBAL_NAME
  registry.Component<MainContextView>("MainContextView")
      .Field("debug", &MainContextView::debug)
      .Field("level", &MainContextView::level);
  registry.Component<CoroutineExecutor>("CoroutineExecutor");
}
