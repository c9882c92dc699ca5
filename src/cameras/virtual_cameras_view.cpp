#include "cameras/virtual_cameras_view.h"

#include <string>

#include "core/e_global.h"

void VirtualCamerasView::OnRegister() {
  const std::pair<const char*, const engine::Ref<engine::VirtualCamera>*> shots[] = {
      {"runnerCamera", &runnerCamera},     {"jumpForwardCamera", &jumpForwardCamera},
      {"jumpLeftCamera", &jumpLeftCamera}, {"jumpRightCamera", &jumpRightCamera},
      {"slideCamera", &slideCamera},       {"startCamera", &startCamera},
      {"finishCamera", &finishCamera}};
  for (const auto& [name, shot] : shots) {
    if (!*shot) {
      scene().log().Error("VirtualCamerasView on '" + gameObject().name() + "': " + name +
                          " is not set; that shot is skipped");
    }
  }
  dispatcher->AddListener(EGlobal::Lose, this, &VirtualCamerasView::DeAttachAllCameras);
  dispatcher->AddListener(EGlobal::StartCameraEnable, this, &VirtualCamerasView::StartCameraEnable);
  dispatcher->AddListener(EGlobal::FinishCameraEnable, this,
                          &VirtualCamerasView::FinishCameraEnable);
  dispatcher->AddListener(EGlobal::SlideCameraEnable, this, &VirtualCamerasView::SlideCameraEnable);
  dispatcher->AddListener(EGlobal::JumpForwardCameraEnable, this,
                          &VirtualCamerasView::JumpForwardCameraEnable);
  dispatcher->AddListener(EGlobal::JumpLeftCameraEnable, this,
                          &VirtualCamerasView::JumpLeftCameraEnable);
  dispatcher->AddListener(EGlobal::JumpRightCameraEnable, this,
                          &VirtualCamerasView::JumpRightCameraEnable);
  dispatcher->AddListener(EGlobal::SecondaryCamerasDisable, this,
                          &VirtualCamerasView::DisableSecondaryCameras);
  DisableSecondaryCameras();
}

void VirtualCamerasView::OnRemove() {
  dispatcher->RemoveListener(EGlobal::Lose, this, &VirtualCamerasView::DeAttachAllCameras);
  dispatcher->RemoveListener(EGlobal::StartCameraEnable, this,
                             &VirtualCamerasView::StartCameraEnable);
  dispatcher->RemoveListener(EGlobal::FinishCameraEnable, this,
                             &VirtualCamerasView::FinishCameraEnable);
  dispatcher->RemoveListener(EGlobal::SlideCameraEnable, this,
                             &VirtualCamerasView::SlideCameraEnable);
  dispatcher->RemoveListener(EGlobal::JumpForwardCameraEnable, this,
                             &VirtualCamerasView::JumpForwardCameraEnable);
  dispatcher->RemoveListener(EGlobal::JumpLeftCameraEnable, this,
                             &VirtualCamerasView::JumpLeftCameraEnable);
  dispatcher->RemoveListener(EGlobal::JumpRightCameraEnable, this,
                             &VirtualCamerasView::JumpRightCameraEnable);
  dispatcher->RemoveListener(EGlobal::SecondaryCamerasDisable, this,
                             &VirtualCamerasView::DisableSecondaryCameras);
}

void VirtualCamerasView::Init(engine::Transform* folow) {
  SetCameraFolow(runnerCamera.Get(), folow);
  SetCameraFolow(jumpForwardCamera.Get(), folow);
  SetCameraFolow(jumpLeftCamera.Get(), folow);
  SetCameraFolow(jumpRightCamera.Get(), folow);
  SetCameraFolow(slideCamera.Get(), folow);
  SetCameraFolow(startCamera.Get(), folow);
  SetCameraFolow(finishCamera.Get(), folow);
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
  routine
      .Then([this] {
        DisableSecondaryCameras();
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
  for (engine::VirtualCamera* shot :
       {runnerCamera.Get(), jumpForwardCamera.Get(), jumpLeftCamera.Get(), jumpRightCamera.Get(),
        slideCamera.Get(), startCamera.Get(), finishCamera.Get()}) {
    SetCameraFolow(shot, nullptr);
  }
}

void VirtualCamerasView::DisableSecondaryCameras() {
  SwitchOff(jumpForwardCamera.Get());
  SwitchOff(jumpLeftCamera.Get());
  SwitchOff(jumpRightCamera.Get());
  SwitchOff(slideCamera.Get());
  SwitchOff(startCamera.Get());
  SwitchOff(finishCamera.Get());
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
