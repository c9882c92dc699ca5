// The game's event keys, dispatched on the one context dispatcher. The
// values are fixed; the comment gives each key's payload. Each key is written
// once, in LASHLINE_EGLOBAL_KEYS: the enumeration here and the names the
// templates and traces use (core_types.cpp) are both made from it.
#pragma once

#include <cstdint>

// clang-format off
#define LASHLINE_EGLOBAL_KEYS(KEY) \
  KEY(None, 0)                                                                                \
  KEY(AppStart, 1)                      /* none */                                            \
  KEY(AppStartDebug, 2)                 /* none */                                            \
  KEY(WorldCreate, 3)                   /* none */                                            \
  KEY(WorldDestroy, 4)                  /* none */                                            \
  KEY(StageLoad, 5)                     /* none; the first step puts a model dictionary in */ \
  KEY(PrefabLoad, 6)                    /* PrefabLoadModel */                                 \
  KEY(PrefabDestroy, 7)                 /* std::string: the scene object's name */            \
  KEY(TouchDown, 8)                     /* the finger's touch record */                       \
  KEY(TouchUp, 9)                       /* the finger's touch record */                       \
  KEY(TouchHeld, 10)                    /* the finger's touch record */                       \
  KEY(TouchTap, 11)                     /* the finger's touch record */                       \
  KEY(SwipeUp, 12)                      /* none */                                            \
  KEY(SwipeDown, 13)                    /* none */                                            \
  KEY(SwipeLeft, 14)                    /* none */                                            \
  KEY(SwipeRight, 15)                   /* none */                                            \
  KEY(Start, 16)                        /* none */                                            \
  KEY(Win, 17)                          /* none */                                            \
  KEY(Lose, 18)                         /* none */                                            \
  KEY(StartCameraEnable, 19)            /* none */                                            \
  KEY(FinishCameraEnable, 20)           /* none */                                            \
  KEY(SlideCameraEnable, 21)            /* none */                                            \
  KEY(JumpForwardCameraEnable, 22)      /* none */                                            \
  KEY(JumpLeftCameraEnable, 23)         /* none */                                            \
  KEY(JumpRightCameraEnable, 24)        /* none */                                            \
  KEY(SecondaryCamerasDisable, 25)      /* none */                                            \
  KEY(PlayerSlide, 26)                  /* none */                                            \
  KEY(PlayerDistanceToFinishChange, 27) /* float: level progress */                           \
  KEY(CheckpointPass, 28)               /* none */                                            \
  KEY(TutorialStepPass, 29)             /* none */                                            \
  KEY(UIHUDShow, 30)                    /* unused */                                          \
  KEY(UIHUDHide, 31)                    /* none */                                            \
  KEY(UIWinPopUpShow, 32)               /* none; the first step puts a model dictionary in */ \
  KEY(UIWinPopUpHide, 33)               /* none */                                            \
  KEY(UILosePopUpShow, 34)              /* none; the first step puts a model dictionary in */ \
  KEY(UILosePopUpHide, 35)              /* none */                                            \
  KEY(UISwipeUpTutorialShow, 36)        /* none */                                            \
  KEY(UISwipeUpTutorialHide, 37)        /* none */                                            \
  KEY(UISwipeDownTutorialShow, 38)      /* none */                                            \
  KEY(UISwipeDownTutorialHide, 39)      /* none */                                            \
  KEY(UISwipeLeftTutorialShow, 40)      /* none */                                            \
  KEY(UISwipeLeftTutorialHide, 41)      /* none */                                            \
  KEY(UISwipeRightTutorialShow, 42)     /* none */                                            \
  KEY(UISwipeRightTutorialHide, 43)     /* none */                                            \
  KEY(End, 44)                          /* marks the end of the list */
// clang-format on

enum class EGlobal : int32_t {
#define LASHLINE_EGLOBAL_MEMBER(name, value) name = (value),
  LASHLINE_EGLOBAL_KEYS(LASHLINE_EGLOBAL_MEMBER)
#undef LASHLINE_EGLOBAL_MEMBER
};
