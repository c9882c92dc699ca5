/*
 * Fills the type registry with the EGlobal names and values, the main context view with two data
 * fields, and the coroutine host component. The strings are the names data files use, while the
 * C++ symbols beside them supply types and members, so renaming a symbol in code leaves its data
 * name as it was until the string is changed too.
 */
#include "core/core_types.h"

#include "core/coroutine_executor.h"
#include "core/e_global.h"
#include "core/main_context_view.h"

void RegisterCoreTypes(engine::TypeRegistry& registry) {
  // These numbers repeat the ones in e_global.h by hand, and nothing ties the two lists together,
  // so a key added, removed or renumbered there needs the same edit here. For example, if the enum
  // alone swapped SwipeUp and SwipeDown, the name SwipeUp would still be registered as 12, which
  // by then would mean SwipeDown in code.
  registry.Enum<EGlobal>("EGlobal", {{"None", 0},
                                     {"AppStart", 1},
                                     {"AppStartDebug", 2},
                                     {"WorldCreate", 3},
                                     {"WorldDestroy", 4},
                                     {"StageLoad", 5},
                                     {"PrefabLoad", 6},
                                     {"PrefabDestroy", 7},
                                     {"TouchDown", 8},
                                     {"TouchUp", 9},
                                     {"TouchHeld", 10},
                                     {"TouchTap", 11},
                                     {"SwipeUp", 12},
                                     {"SwipeDown", 13},
                                     {"SwipeLeft", 14},
                                     {"SwipeRight", 15},
                                     {"Start", 16},
                                     {"Win", 17},
                                     {"Lose", 18},
                                     {"StartCameraEnable", 19},
                                     {"FinishCameraEnable", 20},
                                     {"SlideCameraEnable", 21},
                                     {"JumpForwardCameraEnable", 22},
                                     {"JumpLeftCameraEnable", 23},
                                     {"JumpRightCameraEnable", 24},
                                     {"SecondaryCamerasDisable", 25},
                                     {"PlayerSlide", 26},
                                     {"PlayerDistanceToFinishChange", 27},
                                     {"CheckpointPass", 28},
                                     {"TutorialStepPass", 29},
                                     {"UIHUDShow", 30},
                                     {"UIHUDHide", 31},
                                     {"UIWinPopUpShow", 32},
                                     {"UIWinPopUpHide", 33},
                                     {"UILosePopUpShow", 34},
                                     {"UILosePopUpHide", 35},
                                     {"UISwipeUpTutorialShow", 36},
                                     {"UISwipeUpTutorialHide", 37},
                                     {"UISwipeDownTutorialShow", 38},
                                     {"UISwipeDownTutorialHide", 39},
                                     {"UISwipeLeftTutorialShow", 40},
                                     {"UISwipeLeftTutorialHide", 41},
                                     {"UISwipeRightTutorialShow", 42},
                                     {"UISwipeRightTutorialHide", 43},
                                     {"End", 44}});
  // Fields are bound through member pointers, so renaming a member stops the build here instead of
  // quietly losing its data.
  registry.Component<MainContextView>("MainContextView")
      .Field("debug", &MainContextView::debug)
      .Field("level", &MainContextView::level);
  // No fields are listed because the class declares none.
  registry.Component<CoroutineExecutor>("CoroutineExecutor");
}
