// The wiring of the whole game: three tables, in the order the context
// makes them.
//
// Rows whose classes are not built yet are kept in place as comments marked
// NOT BUILT YET, so each is bound where it belongs once its class exists;
// a sequence holds only the steps that exist, in table order. Nothing is
// bound to a stand-in. Services that are not bound leave the injected
// members of their interface empty.
#include "core/main_context_root.h"

#include "core/app_start_command.h"
#include "core/coroutine_service.h"
#include "core/coroutine_service_init_command.h"
#include "core/e_global.h"
#include "core/main_context_view.h"
#include "core/model_string_dictionary_event_data.h"
#include "core/prefab_destroy_command.h"
#include "core/prefab_load_command.h"
#include "level/checkpoint_trigger_mediator.h"
#include "level/checkpoint_trigger_view.h"
#include "level/level_current_get_command.h"
#include "level/level_cycle_get_command.h"
#include "level/level_load_command.h"
#include "level/level_mediator.h"
#include "level/level_view.h"
#include "level/stage_load_command.h"
#include "level/world_create_command.h"
#include "level/world_destroy_command.h"
#include "level/world_mediator.h"
#include "level/world_view.h"
#include "services/analytics_service.h"
#include "services/haptics_service.h"

MainContextRoot::MainContextRoot(MainContextView& view, engine::Scene& scene)
    : Context(view, scene) {
  Start();
}

void MainContextRoot::addCoreComponents() {
  Context::addCoreComponents();
  // The framework's command binder already hands each command the record of
  // its dispatch, so there is no binder to replace here.
  auto& injection = injectionBinder();
  // NOT BUILT YET: injection.BindSingleton<IInputService, InputSwipeService>();
  injection.BindSingleton<ICoroutineService, CoroutineService>();
  // NOT BUILT YET: injection.BindSingleton<IVFXService, VFXService>();
  // NOT BUILT YET: injection.BindSingleton<ITutorialService, TutorialService>();
  injection.BindSingleton<IHapticsService, HapticsService>();
  injection.BindSingleton<IAnalyticsService, AnalyticsService>();
}

void MainContextRoot::instantiateCoreComponents() {
  Context::instantiateCoreComponents();
}

namespace {

// The five start steps, shared by AppStart and AppStartDebug.
void BindStartSequence(engine::ioc::CommandBinding& binding) {
  binding
      .InSequence()
      // NOT BUILT YET: .To<CameraCreateCommand>()
      // NOT BUILT YET: .To<CamerasVirtualCreateCommand>()
      // NOT BUILT YET: .To<InputInitCommand>()
      .To<CoroutineServiceInitCommand>()
      .To<StageLoadCommand>();
}

}  // namespace

void MainContextRoot::mapBindings() {
  auto& commands = commandBinder();
  commands.Bind(engine::ioc::ContextEvent::Start).To<AppStartCommand>();
  BindStartSequence(commands.Bind(EGlobal::AppStart));
  BindStartSequence(commands.Bind(EGlobal::AppStartDebug));
  commands.Bind(EGlobal::StageLoad)
      .InSequence()
      .To<ModelStringDictionaryEventData>()
      .To<WorldCreateCommand>()
      // NOT BUILT YET: .To<VFXInitCommand>()
      .To<LevelCurrentGetCommand>()
      .To<LevelCycleGetCommand>()
      .To<LevelLoadCommand>();
  // NOT BUILT YET, in this order after LevelLoadCommand:
  //   .To<CharacterLoadCommand>()
  //   .To<ControllerPlayerSetCommand>()
  //   .To<CordSolverCreateCommand>()
  //   .To<CordRopeCreateCommand>()
  //   .To<CamerasVirtualConfigCommand>()
  //   .To<UIHUDShowCommand>()
  //   .To<UISwipeUpTutorialShowCommand>()
  commands.Bind(EGlobal::PrefabLoad).To<PrefabLoadCommand>();
  commands.Bind(EGlobal::PrefabDestroy).To<PrefabDestroyCommand>();
  commands.Bind(EGlobal::WorldCreate).To<WorldCreateCommand>();
  commands.Bind(EGlobal::WorldDestroy).To<WorldDestroyCommand>();
  // NOT BUILT YET: commands.Bind(EGlobal::Win).To<WinCommand>();
  // NOT BUILT YET: commands.Bind(EGlobal::Lose).To<LoseCommand>();
  // NOT BUILT YET: commands.Bind(EGlobal::UIHUDHide).To<UIHUDHideCommand>();
  commands.Bind(EGlobal::UIWinPopUpShow)
      .InSequence()
      .To<ModelStringDictionaryEventData>()
      .To<LevelCurrentGetCommand>();
  // NOT BUILT YET, last step of UIWinPopUpShow: .To<UIWinPopUpShowCommand>()
  // NOT BUILT YET: commands.Bind(EGlobal::UIWinPopUpHide).To<UIWinPopUpHideCommand>();
  commands.Bind(EGlobal::UILosePopUpShow)
      .InSequence()
      .To<ModelStringDictionaryEventData>()
      .To<LevelCurrentGetCommand>();
  // NOT BUILT YET, last step of UILosePopUpShow: .To<UILosePopUpShowCommand>()
  // NOT BUILT YET: commands.Bind(EGlobal::UILosePopUpHide).To<UILosePopUpHideCommand>();
  // NOT BUILT YET:
  // commands.Bind(EGlobal::UISwipeUpTutorialShow).To<UISwipeUpTutorialShowCommand>(); NOT BUILT
  // YET: commands.Bind(EGlobal::UISwipeUpTutorialHide).To<UISwipeUpTutorialHideCommand>(); NOT
  // BUILT YET:
  // commands.Bind(EGlobal::UISwipeDownTutorialShow).To<UISwipeDownTutorialShowCommand>(); NOT BUILT
  // YET: commands.Bind(EGlobal::UISwipeDownTutorialHide).To<UISwipeDownTutorialHideCommand>(); NOT
  // BUILT YET:
  // commands.Bind(EGlobal::UISwipeLeftTutorialShow).To<UISwipeLeftTutorialShowCommand>(); NOT BUILT
  // YET: commands.Bind(EGlobal::UISwipeLeftTutorialHide).To<UISwipeLeftTutorialHideCommand>(); NOT
  // BUILT YET:
  // commands.Bind(EGlobal::UISwipeRightTutorialShow).To<UISwipeRightTutorialShowCommand>(); NOT
  // BUILT YET:
  // commands.Bind(EGlobal::UISwipeRightTutorialHide).To<UISwipeRightTutorialHideCommand>();

  auto& mediation = mediationBinder();
  mediation.Bind<WorldView, WorldMediator>();
  // NOT BUILT YET: mediation.Bind<MainCameraView, MainCameraMediator>();
  // NOT BUILT YET: mediation.Bind<VirtualCamerasView, VirtualCamerasMediator>();
  // NOT BUILT YET: mediation.Bind<CharacterView, CharacterMediator>();
  // NOT BUILT YET: mediation.Bind<PlayerControllerView, PlayerControllerMediator>();
  mediation.Bind<LevelView, LevelMediator>();
  // NOT BUILT YET: mediation.Bind<CordSolverView, CordSolverMediator>();
  // NOT BUILT YET: mediation.Bind<CordRopeView, CordRopeMediator>();
  // NOT BUILT YET: mediation.Bind<CordRopeEndView, CordRopeEndMediator>();
  // NOT BUILT YET: mediation.Bind<WallSliderView, WallSliderMediator>();
  // NOT BUILT YET: mediation.Bind<TreasureView, TreasureMediator>();
  // NOT BUILT YET: mediation.Bind<JumpForwardTriggerView, JumpForwardTriggerMediator>();
  // NOT BUILT YET: mediation.Bind<JumpLeftTriggerView, JumpLeftTriggerMediator>();
  // NOT BUILT YET: mediation.Bind<JumpRightTriggerView, JumpRightTriggerMediator>();
  // NOT BUILT YET: mediation.Bind<JumpStartTriggerView, JumpStartTriggerMediator>();
  // NOT BUILT YET: mediation.Bind<SlideTriggerView, SlideTriggerMediator>();
  // NOT BUILT YET: mediation.Bind<WhipStartTriggerView, WhipStartTriggerMediator>();
  // NOT BUILT YET: mediation.Bind<FinishTriggerView, FinishTriggerMediator>();
  // NOT BUILT YET: mediation.Bind<DeathTriggerView, DeathTriggerMediator>();
  // NOT BUILT YET: mediation.Bind<FinishCameraTriggerView, FinishCameraTriggerMediator>();
  mediation.Bind<CheckpointTriggerView, CheckpointTriggerMediator>();
  // NOT BUILT YET: mediation.Bind<UIHUDView, UIHUDMediator>();
  // NOT BUILT YET: mediation.Bind<UIWinPopUpView, UIWinPopUpMediator>();
  // NOT BUILT YET: mediation.Bind<UILosePopUpView, UILosePopUpMediator>();
  // NOT BUILT YET: mediation.Bind<UISwipeTutorialView, UISwipeTutorialMediator>();
}
