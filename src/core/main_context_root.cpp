// The wiring of the whole game: three tables, in the order the context
// makes them. Every row is bound to its own class; nothing is bound to a
// stand-in.
#include "core/main_context_root.h"

#include "cameras/camera_create_command.h"
#include "cameras/cameras_virtual_config_command.h"
#include "cameras/cameras_virtual_create_command.h"
#include "cameras/finish_camera_trigger_mediator.h"
#include "cameras/finish_camera_trigger_view.h"
#include "cameras/main_camera_mediator.h"
#include "cameras/main_camera_view.h"
#include "cameras/virtual_cameras_mediator.h"
#include "cameras/virtual_cameras_view.h"
#include "character/character_mediator.h"
#include "character/character_view.h"
#include "character/course/jump_forward_trigger_mediator.h"
#include "character/course/jump_left_trigger_mediator.h"
#include "character/course/jump_right_trigger_mediator.h"
#include "character/course/jump_start_trigger_mediator.h"
#include "character/course/slide_trigger_mediator.h"
#include "character/course/wall_slider_mediator.h"
#include "character/course/whip_start_trigger_mediator.h"
#include "character/rope/cord_rope_create_command.h"
#include "character/rope/cord_rope_end_mediator.h"
#include "character/rope/cord_rope_end_view.h"
#include "character/rope/cord_rope_mediator.h"
#include "character/rope/cord_rope_view.h"
#include "character/rope/cord_solver_mediator.h"
#include "character/rope/cord_solver_view.h"
#include "core/app_start_command.h"
#include "core/coroutine_service.h"
#include "core/coroutine_service_init_command.h"
#include "core/e_global.h"
#include "core/main_context_view.h"
#include "core/model_string_dictionary_event_data.h"
#include "core/prefab_destroy_command.h"
#include "core/prefab_load_command.h"
#include "input/input_init_command.h"
#include "input/input_swipe_service.h"
#include "input/player_controller_mediator.h"
#include "input/player_controller_view.h"
#include "level/character_load_command.h"
#include "level/checkpoint_trigger_mediator.h"
#include "level/checkpoint_trigger_view.h"
#include "level/controller_player_set_command.h"
#include "level/cord_solver_create_command.h"
#include "level/death_trigger_mediator.h"
#include "level/death_trigger_view.h"
#include "level/finish_trigger_mediator.h"
#include "level/finish_trigger_view.h"
#include "level/level_current_get_command.h"
#include "level/level_cycle_get_command.h"
#include "level/level_load_command.h"
#include "level/level_mediator.h"
#include "level/level_view.h"
#include "level/lose_command.h"
#include "level/stage_load_command.h"
#include "level/treasure_mediator.h"
#include "level/treasure_view.h"
#include "level/win_command.h"
#include "level/world_create_command.h"
#include "level/world_destroy_command.h"
#include "level/world_mediator.h"
#include "level/world_view.h"
#include "services/analytics_service.h"
#include "services/haptics_service.h"
#include "services/vfx_init_command.h"
#include "services/vfx_service.h"
#include "ui/tutorial_service.h"
#include "ui/ui_hud_hide_command.h"
#include "ui/ui_hud_mediator.h"
#include "ui/ui_hud_show_command.h"
#include "ui/ui_hud_view.h"
#include "ui/ui_lose_pop_up_hide_command.h"
#include "ui/ui_lose_pop_up_mediator.h"
#include "ui/ui_lose_pop_up_show_command.h"
#include "ui/ui_lose_pop_up_view.h"
#include "ui/ui_swipe_down_tutorial_hide_command.h"
#include "ui/ui_swipe_down_tutorial_show_command.h"
#include "ui/ui_swipe_left_tutorial_hide_command.h"
#include "ui/ui_swipe_left_tutorial_show_command.h"
#include "ui/ui_swipe_right_tutorial_hide_command.h"
#include "ui/ui_swipe_right_tutorial_show_command.h"
#include "ui/ui_swipe_tutorial_mediator.h"
#include "ui/ui_swipe_tutorial_view.h"
#include "ui/ui_swipe_up_tutorial_hide_command.h"
#include "ui/ui_swipe_up_tutorial_show_command.h"
#include "ui/ui_win_pop_up_hide_command.h"
#include "ui/ui_win_pop_up_mediator.h"
#include "ui/ui_win_pop_up_show_command.h"
#include "ui/ui_win_pop_up_view.h"

MainContextRoot::MainContextRoot(MainContextView& view, engine::Scene& scene)
    : Context(view, scene) {
  // Start is called from this constructor's body, where the object already is a MainContextRoot,
  // so the virtual calls behind it reach the overrides below. Called from the base constructor
  // they would reach the base versions, and none of the game's bindings would be made.
  Start();
}

void MainContextRoot::addCoreComponents() {
  Context::addCoreComponents();
  // The framework's command binder already hands each command the record of
  // its dispatch, so there is no binder to replace here.
  auto& injection = injectionBinder();
  // Each interface gets one instance for the whole context. The sharing matters because services
  // keep state between calls: the world given to InitWorld, the host made by Init, the time of the
  // last haptic. A second instance would not see what was set on the first.
  injection.BindSingleton<IInputService, InputSwipeService>();
  injection.BindSingleton<ICoroutineService, CoroutineService>();
  injection.BindSingleton<IVFXService, VFXService>();
  injection.BindSingleton<ITutorialService, TutorialService>();
  injection.BindSingleton<IHapticsService, HapticsService>();
  injection.BindSingleton<IAnalyticsService, AnalyticsService>();
}

// Adds no step to the base's; without the forwarded call the base's work would be skipped.
void MainContextRoot::instantiateCoreComponents() {
  Context::instantiateCoreComponents();
}

namespace {

// The five start steps, shared by AppStart and AppStartDebug.
void BindStartSequence(engine::ioc::CommandBinding& binding) {
  // The steps run one after another in the order written. StageLoadCommand stays last so that the
  // cameras, the input and the routine host are set up before the first stage is built; a new step
  // that a stage relies on belongs above it.
  binding.InSequence()
      .To<CameraCreateCommand>()
      .To<CamerasVirtualCreateCommand>()
      .To<InputInitCommand>()
      .To<CoroutineServiceInitCommand>()
      .To<StageLoadCommand>();
}

}  // namespace

// Fills two tables: event key to commands, then view class to mediator. Both must be complete
// before the context launches, because the launch already runs the start-up and creates the first
// stage's views.
void MainContextRoot::mapBindings() {
  auto& commands = commandBinder();
  commands.Bind(engine::ioc::ContextEvent::Start).To<AppStartCommand>();
  BindStartSequence(commands.Bind(EGlobal::AppStart));
  // The steps equal those of AppStart, so a debug run differs in its level and not in its wiring:
  // while debug is set, stages use the template named by MainContextView::Level().
  BindStartSequence(commands.Bind(EGlobal::AppStartDebug));
  // The order carries data. The first step puts an empty dictionary into the shared record, and
  // later steps add to it and read from it, so a step must come after those whose keys it reads.
  // The world precedes the effects that are placed under it, and the level number is read before
  // the level is chosen and loaded. A key can be added only once per run, so repeating a step that
  // adds one would throw; a new dispatch starts again with a fresh dictionary.
  commands.Bind(EGlobal::StageLoad)
      .InSequence()
      .To<ModelStringDictionaryEventData>()
      .To<WorldCreateCommand>()
      .To<VFXInitCommand>()
      .To<LevelCurrentGetCommand>()
      .To<LevelCycleGetCommand>()
      .To<LevelLoadCommand>()
      .To<CharacterLoadCommand>()
      .To<ControllerPlayerSetCommand>()
      .To<CordSolverCreateCommand>()
      .To<CordRopeCreateCommand>()
      .To<CamerasVirtualConfigCommand>()
      .To<UIHUDShowCommand>()
      .To<UISwipeUpTutorialShowCommand>();
  commands.Bind(EGlobal::PrefabLoad).To<PrefabLoadCommand>();
  commands.Bind(EGlobal::PrefabDestroy).To<PrefabDestroyCommand>();
  // The same command is the second step of StageLoad, but under this key no dictionary step runs
  // before it: the record still holds whatever payload the sender gave.
  commands.Bind(EGlobal::WorldCreate).To<WorldCreateCommand>();
  commands.Bind(EGlobal::WorldDestroy).To<WorldDestroyCommand>();
  commands.Bind(EGlobal::Win).To<WinCommand>();
  commands.Bind(EGlobal::Lose).To<LoseCommand>();
  // Hiding the HUD has a key, showing it has none here: UIHUDShowCommand runs only as a step of
  // StageLoad.
  commands.Bind(EGlobal::UIHUDHide).To<UIHUDHideCommand>();
  // The pop-up does not reuse the stage's dictionary. This run makes its own, and
  // LevelCurrentGetCommand reads the level again before the show command, which must therefore
  // stay last.
  commands.Bind(EGlobal::UIWinPopUpShow)
      .InSequence()
      .To<ModelStringDictionaryEventData>()
      .To<LevelCurrentGetCommand>()
      .To<UIWinPopUpShowCommand>();
  commands.Bind(EGlobal::UIWinPopUpHide).To<UIWinPopUpHideCommand>();
  // Same three-step shape as the win pop-up, again with a dictionary of its own.
  commands.Bind(EGlobal::UILosePopUpShow)
      .InSequence()
      .To<ModelStringDictionaryEventData>()
      .To<LevelCurrentGetCommand>()
      .To<UILosePopUpShowCommand>();
  commands.Bind(EGlobal::UILosePopUpHide).To<UILosePopUpHideCommand>();
  // Swipe up is the one tutorial of the four that StageLoad also shows, as its last step. The
  // other three are shown only through their keys, and all four are hidden through theirs.
  commands.Bind(EGlobal::UISwipeUpTutorialShow).To<UISwipeUpTutorialShowCommand>();
  commands.Bind(EGlobal::UISwipeUpTutorialHide).To<UISwipeUpTutorialHideCommand>();
  commands.Bind(EGlobal::UISwipeDownTutorialShow).To<UISwipeDownTutorialShowCommand>();
  commands.Bind(EGlobal::UISwipeDownTutorialHide).To<UISwipeDownTutorialHideCommand>();
  commands.Bind(EGlobal::UISwipeLeftTutorialShow).To<UISwipeLeftTutorialShowCommand>();
  commands.Bind(EGlobal::UISwipeLeftTutorialHide).To<UISwipeLeftTutorialHideCommand>();
  commands.Bind(EGlobal::UISwipeRightTutorialShow).To<UISwipeRightTutorialShowCommand>();
  commands.Bind(EGlobal::UISwipeRightTutorialHide).To<UISwipeRightTutorialHideCommand>();

  auto& mediation = mediationBinder();
  // Each row pairs a concrete view class with the mediator made for it. A new view class that
  // needs a mediator needs a row here.
  mediation.Bind<WorldView, WorldMediator>();
  mediation.Bind<MainCameraView, MainCameraMediator>();
  mediation.Bind<VirtualCamerasView, VirtualCamerasMediator>();
  mediation.Bind<CharacterView, CharacterMediator>();
  // PlayerControllerView is the mark that trigger volumes look for as PlayerMarkView; the row
  // names the concrete class, and the base has no row.
  mediation.Bind<PlayerControllerView, PlayerControllerMediator>();
  mediation.Bind<LevelView, LevelMediator>();
  mediation.Bind<CordSolverView, CordSolverMediator>();
  mediation.Bind<CordRopeView, CordRopeMediator>();
  mediation.Bind<CordRopeEndView, CordRopeEndMediator>();
  mediation.Bind<WallSliderView, WallSliderMediator>();
  mediation.Bind<TreasureView, TreasureMediator>();
  // The course volumes have one view class per action, so each has its own row. Their view types
  // reach this file through the mediator headers, which are the only headers included for them.
  mediation.Bind<JumpForwardTriggerView, JumpForwardTriggerMediator>();
  mediation.Bind<JumpLeftTriggerView, JumpLeftTriggerMediator>();
  mediation.Bind<JumpRightTriggerView, JumpRightTriggerMediator>();
  mediation.Bind<JumpStartTriggerView, JumpStartTriggerMediator>();
  mediation.Bind<SlideTriggerView, SlideTriggerMediator>();
  mediation.Bind<WhipStartTriggerView, WhipStartTriggerMediator>();
  mediation.Bind<FinishTriggerView, FinishTriggerMediator>();
  mediation.Bind<DeathTriggerView, DeathTriggerMediator>();
  mediation.Bind<FinishCameraTriggerView, FinishCameraTriggerMediator>();
  mediation.Bind<CheckpointTriggerView, CheckpointTriggerMediator>();
  mediation.Bind<UIHUDView, UIHUDMediator>();
  mediation.Bind<UIWinPopUpView, UIWinPopUpMediator>();
  mediation.Bind<UILosePopUpView, UILosePopUpMediator>();
  // One pair serves all four swipe directions; the direction is told apart by the show and hide
  // commands, not by the view class.
  mediation.Bind<UISwipeTutorialView, UISwipeTutorialMediator>();
}
