// The context view on the root of the start scene. When it comes alive it
// builds the game's context, which runs the whole start-up (the first stage
// included) inside its construction; only then is the dispatcher published
// for scene components that are not views.
//
// The statics are the game's published globals. A new context view replaces
// them; they answer empty once their objects are gone.
#pragma once

#include "core/e_levels.h"
#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

class MainContextView : public engine::ioc::ContextView {
 public:
  /// Selects the debug start (EGlobal::AppStartDebug) and the forced level.
  bool debug = false;
  /// The level template every stage uses while `debug` is set.
  ELevels level = ELevels::Level_1F;

  /// The one context view; set first thing when it comes alive.
  static engine::Ref<MainContextView> instance;
  /// The context dispatcher, published after the start-up has finished.
  static engine::ioc::Injected<engine::ioc::Dispatcher> dispatcher;

  /// `dispatcher`: empty while the start-up runs (use the injected one there).
  static engine::ioc::Injected<engine::ioc::Dispatcher> Dispatcher() { return dispatcher; }
  /// `instance.debug`; false without an instance.
  static bool Debug();
  /// `instance.level`; ELevels::None without an instance.
  static ELevels Level();

 protected:
  void Awake() override;
};
