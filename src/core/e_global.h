// The game's event keys, dispatched on the one context dispatcher. The
// values are fixed; the comment gives each key's payload.
#pragma once

#include <cstdint>

enum class EGlobal : int32_t {
  None = 0,
  AppStart = 1,                       // none
  AppStartDebug = 2,                  // none
  WorldCreate = 3,                    // none
  WorldDestroy = 4,                   // none
  StageLoad = 5,                      // none; the first step puts a model dictionary in
  PrefabLoad = 6,                     // PrefabLoadModel
  PrefabDestroy = 7,                  // std::string: the scene object's name
  TouchDown = 8,                      // the finger's touch record
  TouchUp = 9,                        // the finger's touch record
  TouchHeld = 10,                     // the finger's touch record
  TouchTap = 11,                      // the finger's touch record
  SwipeUp = 12,                       // none
  SwipeDown = 13,                     // none
  SwipeLeft = 14,                     // none
  SwipeRight = 15,                    // none
  Start = 16,                         // none
  Win = 17,                           // none
  Lose = 18,                          // none
  StartCameraEnable = 19,             // none
  FinishCameraEnable = 20,            // none
  SlideCameraEnable = 21,             // none
  JumpForwardCameraEnable = 22,       // none
  JumpLeftCameraEnable = 23,          // none
  JumpRightCameraEnable = 24,         // none
  SecondaryCamerasDisable = 25,       // none
  PlayerSlide = 26,                   // none
  PlayerDistanceToFinishChange = 27,  // float: level progress
  CheckpointPass = 28,                // none
  TutorialStepPass = 29,              // none
  UIHUDShow = 30,                     // unused
  UIHUDHide = 31,                     // none
  UIWinPopUpShow = 32,                // none; the first step puts a model dictionary in
  UIWinPopUpHide = 33,                // none
  UILosePopUpShow = 34,               // none; the first step puts a model dictionary in
  UILosePopUpHide = 35,               // none
  UISwipeUpTutorialShow = 36,         // none
  UISwipeUpTutorialHide = 37,         // none
  UISwipeDownTutorialShow = 38,       // none
  UISwipeDownTutorialHide = 39,       // none
  UISwipeLeftTutorialShow = 40,       // none
  UISwipeLeftTutorialHide = 41,       // none
  UISwipeRightTutorialShow = 42,      // none
  UISwipeRightTutorialHide = 43,      // none
  End = 44,                           // marks the end of the list
};
