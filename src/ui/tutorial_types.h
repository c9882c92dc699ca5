// Registers the tutorials' types with the type registry, under the game's
// own names, so templates can name them:
//   ETutorials               None, Level_1_Tutorial, Level_2_Tutorial, End
//   UISwipeTutorialView      canvasGroup (node with a CanvasGroup),
//                            swipeEvent, uiCloseEvent (EGlobal)
//   TutorialComponent        tutorialKey (ETutorials), tutorialObjects (nodes)
//   TutorialSetInputTrigger  inputs (list of EInput)
//   TutorialSlowTimeTrigger  eventOnTrgger (EGlobal)
// EGlobal and EInput are registered by the core and input modules.
#pragma once

#include "platform/reflect/reflect.h"

void RegisterTutorialTypes(engine::TypeRegistry& registry);
