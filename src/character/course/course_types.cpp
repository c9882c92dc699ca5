/*
 * Binds the type and field names used in level data to the C++ course views and their members.
 * RegisterCourseTypes runs through one registry, and each chained Field call belongs to the
 * Component call before it. The quoted strings are separate from the identifiers, so renaming a
 * member in C++ leaves its data name as it was.
 */
#include "character/course/course_types.h"

#include "character/course/jump_forward_trigger_view.h"
#include "character/course/jump_left_trigger_view.h"
#include "character/course/jump_right_trigger_view.h"
#include "character/course/jump_start_trigger_view.h"
#include "character/course/slide_trigger_view.h"
#include "character/course/wall_slider_view.h"
#include "character/course/whip_start_trigger_view.h"

void RegisterCourseTypes(engine::TypeRegistry& registry) {
  registry.Component<WhipStartTriggerView>("WhipStartTriggerView")
      .Field("ropePointToMove", &WhipStartTriggerView::ropePointToMove)
      .Field("ropeWrapDirection", &WhipStartTriggerView::ropeWrapDirection)
      .Field("cue", &WhipStartTriggerView::cue);
  registry.Component<JumpStartTriggerView>("JumpStartTriggerView");
  // The two nodes are not equally vital: without rotationPoint, Board refuses the swing, while
  // without landingPlatform, Land merely skips the sideways move.
  registry.Component<JumpForwardTriggerView>("JumpForwardTriggerView")
      .Field("rotationPoint", &JumpForwardTriggerView::rotationPoint)
      .Field("landingPlatform", &JumpForwardTriggerView::landingPlatform);
  registry.Component<JumpLeftTriggerView>("JumpLeftTriggerView")
      .Field("rotationPoint", &JumpLeftTriggerView::rotationPoint)
      .Field("landingPlatform", &JumpLeftTriggerView::landingPlatform);
  registry.Component<JumpRightTriggerView>("JumpRightTriggerView")
      .Field("rotationPoint", &JumpRightTriggerView::rotationPoint)
      .Field("landingPlatform", &JumpRightTriggerView::landingPlatform);
  registry.Component<SlideTriggerView>("SlideTriggerView");
  registry.Component<WallSliderView>("WallSliderView");
}
