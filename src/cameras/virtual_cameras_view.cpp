/*
 * Turns dispatcher keys into on/off switches on a table of shots, and retargets the whole table
 * when a stage loads. Switching one shot on leaves the others as they are, so secondary shots can
 * overlap until DisableSecondaryCameras runs. Init sets targets at once but leaves the switching
 * to a routine that spans a frame.
 */
#include "cameras/virtual_cameras_view.h"

#include <span>
#include <string>

#include "core/e_global.h"

namespace {

// Pairs a name for the log with a pointer to member, so one constant table serves any instance
// through this->*member.
struct Shot {
  const char* name;
  engine::Ref<engine::VirtualCamera> VirtualCamerasView::*member;
};

// The rig in the order every routine walks it; the runner shot comes first,
// the secondary shots are the rest.
constexpr Shot kShots[] = {{"runnerCamera", &VirtualCamerasView::runnerCamera},
                           {"jumpForwardCamera", &VirtualCamerasView::jumpForwardCamera},
                           {"jumpLeftCamera", &VirtualCamerasView::jumpLeftCamera},
                           {"jumpRightCamera", &VirtualCamerasView::jumpRightCamera},
                           {"slideCamera", &VirtualCamerasView::slideCamera},
                           {"startCamera", &VirtualCamerasView::startCamera},
                           {"finishCamera", &VirtualCamerasView::finishCamera}};
// Skips index 0 and keeps 1 to 6. If another shot took first place, it would escape the switch-off
// and the runner shot would be caught by it.
constexpr std::span<const Shot> kSecondaryShots = std::span(kShots).subspan(1);

}  // namespace

void VirtualCamerasView::OnRegister() {
  for (const Shot& shot : kShots) {
    // An unset shot is logged, not fatal: the null checks in SetCameraFolow, SwitchOn and
    // SwitchOff let the rest of the rig work.
    if (!(this->*shot.member)) {
      scene().log().Error("VirtualCamerasView on '" + gameObject().name() + "': " + shot.name +
                          " is not set; that shot is skipped");
    }
  }
  engine::ioc::Dispatcher& d = *dispatcher;
  // Losing clears targets without switching anything off; the shots stay untargeted until the next
  // Init.
  listeners.Add(d, EGlobal::Lose, this, &VirtualCamerasView::DeAttachAllCameras);
  listeners.Add(d, EGlobal::StartCameraEnable, this, &VirtualCamerasView::StartCameraEnable);
  listeners.Add(d, EGlobal::FinishCameraEnable, this, &VirtualCamerasView::FinishCameraEnable);
  listeners.Add(d, EGlobal::SlideCameraEnable, this, &VirtualCamerasView::SlideCameraEnable);
  listeners.Add(d, EGlobal::JumpForwardCameraEnable, this,
                &VirtualCamerasView::JumpForwardCameraEnable);
  listeners.Add(d, EGlobal::JumpLeftCameraEnable, this, &VirtualCamerasView::JumpLeftCameraEnable);
  listeners.Add(d, EGlobal::JumpRightCameraEnable, this,
                &VirtualCamerasView::JumpRightCameraEnable);
  listeners.Add(d, EGlobal::SecondaryCamerasDisable, this,
                &VirtualCamerasView::DisableSecondaryCameras);
  DisableSecondaryCameras();
}

void VirtualCamerasView::Init(engine::Transform* folow) {
  // Targets change before the routine starts, so the shots already point at the new character when
  // they come back on.
  for (const Shot& shot : kShots) SetCameraFolow((this->*shot.member).Get(), folow);
  scene().Module<engine::Routines>().Start(*this, InitWaitFrame());
}

void VirtualCamerasView::SetCameraFolow(engine::VirtualCamera* virtualCamera,
                                        engine::Transform* folow) {
  if (!virtualCamera) return;
  virtualCamera->follow = folow;
  virtualCamera->lookAt = folow;
}

engine::Routine VirtualCamerasView::InitWaitFrame() {
  engine::Routine routine;
  // The steps capture a bare this, which holds because Init hosts the routine on this component.
  routine
      .Then([this] {
        DisableSecondaryCameras();
        // The runner shot is outside the secondary span, so it needs its own switch-off.
        SwitchOff(runnerCamera.Get());
      })
      .WaitFrame()
      .Then([this] {
        SwitchOn(runnerCamera.Get());
        StartCameraEnable();
      });
  return routine;
}

void VirtualCamerasView::DeAttachAllCameras() {
  for (const Shot& shot : kShots) SetCameraFolow((this->*shot.member).Get(), nullptr);
}

void VirtualCamerasView::DisableSecondaryCameras() {
  for (const Shot& shot : kSecondaryShots) SwitchOff((this->*shot.member).Get());
}

void VirtualCamerasView::StartCameraEnable() {
  SwitchOn(startCamera.Get());
}
void VirtualCamerasView::FinishCameraEnable() {
  SwitchOn(finishCamera.Get());
}
void VirtualCamerasView::SlideCameraEnable() {
  SwitchOn(slideCamera.Get());
}
void VirtualCamerasView::JumpForwardCameraEnable() {
  SwitchOn(jumpForwardCamera.Get());
}
void VirtualCamerasView::JumpLeftCameraEnable() {
  SwitchOn(jumpLeftCamera.Get());
}
void VirtualCamerasView::JumpRightCameraEnable() {
  SwitchOn(jumpRightCamera.Get());
}

void VirtualCamerasView::SwitchOn(engine::VirtualCamera* shot) {
  if (shot) shot->SetOn(true);
}

void VirtualCamerasView::SwitchOff(engine::VirtualCamera* shot) {
  if (shot) shot->SetOn(false);
}
