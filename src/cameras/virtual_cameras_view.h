// The rig of seven shots. The game only switches shots on and off and
// points them at the character; which shot is live, and how the camera
// blends between them, is the camera brain's business and the template's
// values (priorities: every secondary shot above the runner shot).
//
// The runner shot is on at all times except for the frame in which a stage
// is loaded: Init retargets every shot and then, for one frame, has only
// the secondary shots off and the runner shot off too, so that when the
// runner and start shots come back on they start at the new character
// rather than drifting over from the old one. The start shot is then live
// until the run starts (SecondaryCamerasDisable).
#pragma once

#include "core/base_view.h"
#include "platform/cameras/cameras.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

class VirtualCamerasView : public BaseView {
 public:
  engine::Ref<engine::VirtualCamera> runnerCamera;
  engine::Ref<engine::VirtualCamera> jumpForwardCamera;
  engine::Ref<engine::VirtualCamera> jumpLeftCamera;
  engine::Ref<engine::VirtualCamera> jumpRightCamera;
  engine::Ref<engine::VirtualCamera> slideCamera;
  engine::Ref<engine::VirtualCamera> startCamera;
  engine::Ref<engine::VirtualCamera> finishCamera;

  /// Listens to the eight camera keys (Lose first, SecondaryCamerasDisable
  /// last), then switches the secondary shots off.
  void OnRegister() override;
  void OnRemove() override {}

  /// Points every shot at `folow` (follow and look-at), then starts
  /// InitWaitFrame on this component.
  void Init(engine::Transform* folow);
  /// Sets the shot's follow and look-at target; a shot the template did
  /// not set is skipped.
  void SetCameraFolow(engine::VirtualCamera* virtualCamera, engine::Transform* folow);
  /// The routine Init starts: secondary shots and runner shot off, one
  /// frame, runner shot on, start shot on.
  engine::Routine InitWaitFrame();
  /// Every shot stops following and aiming (it holds its last pose).
  void DeAttachAllCameras();
  /// Jump forward, jump left, jump right, slide, start and finish off; the
  /// runner shot is not touched.
  void DisableSecondaryCameras();

  void StartCameraEnable();
  void FinishCameraEnable();
  void SlideCameraEnable();
  void JumpForwardCameraEnable();
  void JumpLeftCameraEnable();
  void JumpRightCameraEnable();

 private:
  static void SwitchOn(engine::VirtualCamera* shot);
  static void SwitchOff(engine::VirtualCamera* shot);
};
