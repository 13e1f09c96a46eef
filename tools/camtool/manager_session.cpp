#include "tools/camtool/manager_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "camera/device_records.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "camera/wq_device.h"

namespace camtool {

namespace {

std::unique_ptr<CameraObject> MakeToolCamera(WQCameraMgr*) { return std::make_unique<ToolCamera>(); }

const char* KindOf(const DeviceInfo& info) { return info.mCameraType == DEVICE_TYPE_GIGE ? "GigE" : "USB"; }

}  // namespace

WQCameraMgr* CameraManager() {
  SetCameraObjectMaker(&MakeToolCamera);
  return WQCameraMgr::GetCameraMgr();
}

ToolCamera::~ToolCamera() { UnInit(); }

int ToolCamera::Init(std::shared_ptr<CWQDevice> device) {
  if (!device) return CAMERA_STATUS_BAD_ARGUMENT;
  const int status = device->OpenDevice(nullptr);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mDevice = std::move(device);
  return CAMERA_STATUS_SUCCESS;
}

void ToolCamera::UnInit() {
  if (!mDevice) return;
  mDevice->CloseDevice();
  mDevice.reset();
}

int ListCameras() {
  WQCameraMgr* mgr = CameraManager();
  int count = 0;
  if (mgr->CameraEnumerateDevice(&count) != CAMERA_STATUS_SUCCESS) {
    std::printf("no camera found\n");
    return 1;
  }
  std::printf("%-3s %-5s %-12s %-20s %-16s %-16s %-34s %s\n", "#", "kind", "serial", "friendly name", "model",
              "link", "path", "opened");
  for (int i = 0; i < count; ++i) {
    DeviceInfo info;
    if (mgr->CameraGetDeviceInfo(i, &info) != CAMERA_STATUS_SUCCESS) continue;
    std::printf("%-3d %-5s %-12s %-20s %-16s %-16s %-34.34s %s\n", i, KindOf(info), info.mSerialNumber,
                info.mFriendlyName, info.mModelName, info.mInterfaceText, info.mDevicePath,
                info.mOpened ? "yes" : "no");
  }
  return 0;
}

int EndSession(int code) {
  ShutdownCameraStack();
  return code;
}

}  // namespace camtool
