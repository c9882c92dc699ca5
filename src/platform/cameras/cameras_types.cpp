/*
 * Ties the data names of the camera components and their two enums to C++ types and members, so
 * that a TypeRegistry can reach their public settings by name.
 */
#include "platform/cameras/cameras.h"
#include "platform/reflect/reflect.h"

namespace engine {

// Member pointers make the compiler catch a renamed member, but not a changed string, which would
// break the rule that data and member names match.
void RegisterCamerasTypes(TypeRegistry& types) {
  // The numbers repeat the enumerator values by hand, so a change in the header must be made here
  // too.
  types.Enum<FollowSpace>("FollowSpace", {{"World", 0}, {"Target", 1}, {"TargetHeading", 2}});
  types.Enum<BlendStyle>("BlendStyle", {{"Cut", 0}, {"Linear", 1}, {"EaseInOut", 2}});
  // Private state such as the primed flags stays out, since OnEnable resets it.
  types.Component<VirtualCamera>("VirtualCamera")
      .Field("priority", &VirtualCamera::priority)
      .Field("follow", &VirtualCamera::follow)
      .Field("lookAt", &VirtualCamera::lookAt)
      .Field("followSpace", &VirtualCamera::followSpace)
      .Field("followOffset", &VirtualCamera::followOffset)
      .Field("positionDamping", &VirtualCamera::positionDamping)
      .Field("headingDamping", &VirtualCamera::headingDamping)
      .Field("lookAtOffset", &VirtualCamera::lookAtOffset)
      .Field("rotationDamping", &VirtualCamera::rotationDamping)
      .Field("fieldOfView", &VirtualCamera::fieldOfView)
      .Field("nearClipPlane", &VirtualCamera::nearClipPlane)
      .Field("farClipPlane", &VirtualCamera::farClipPlane)
      .Field("blendInTime", &VirtualCamera::blendInTime)
      .Field("blendOutTime", &VirtualCamera::blendOutTime);
  types.Component<CameraBrain>("CameraBrain")
      .Field("defaultBlendStyle", &CameraBrain::defaultBlendStyle)
      .Field("defaultBlendTime", &CameraBrain::defaultBlendTime)
      .Field("ignoreTimeScale", &CameraBrain::ignoreTimeScale)
      .Field("blendAroundTarget", &CameraBrain::blendAroundTarget)
      .Field("blendClearance", &CameraBrain::blendClearance)
      .Field("blendTargetHeight", &CameraBrain::blendTargetHeight)
      .Field("solidClearance", &CameraBrain::solidClearance);
  // No range is given here; LateUpdate clamps fadedAlpha to 0..1 and multiplies it by the kept
  // alpha, so 0.2 takes a renderer at 0.5 down to 0.1.
  types.Component<OccluderFade>("OccluderFade")
      .Field("margin", &OccluderFade::margin)
      .Field("fadedAlpha", &OccluderFade::fadedAlpha)
      .Field("fadeOutTime", &OccluderFade::fadeOutTime)
      .Field("fadeInTime", &OccluderFade::fadeInTime)
      .Field("nearDistance", &OccluderFade::nearDistance);
  types.Component<CameraLook>("CameraLook").Field("settings", &CameraLook::settings);
}

}  // namespace engine
