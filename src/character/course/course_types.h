// The course volumes and obstacles a level template may name:
//   WhipStartTriggerView    ropePointToMove (node), ropeWrapDirection (ERopeWrapDirection)
//   JumpStartTriggerView    (no fields)
//   JumpForwardTriggerView  rotationPoint, landingPlatform (nodes)
//   JumpLeftTriggerView     rotationPoint, landingPlatform
//   JumpRightTriggerView    rotationPoint, landingPlatform
//   SlideTriggerView        (no fields; playerController is written by code)
//   WallSliderView          (no fields)
// Each sits on the object of its own collider: a trigger box for the six
// volumes, a solid collider for the wall slider. Their mediators are bound by
// the context (core/main_context_root.cpp).
#pragma once

#include "platform/reflect/reflect.h"

/// Registers the seven course views. ropeWrapDirection is read as the
/// character's ERopeWrapDirection, which RegisterCharacterTypes registers.
void RegisterCourseTypes(engine::TypeRegistry& registry);
