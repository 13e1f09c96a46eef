/*
 * CameraManager installs MakeToolCamera before returning the process's manager, so each camera it
 * opens becomes a ToolCamera. Init opens the device and keeps it, and UnInit or the destructor
 * closes it. EndSession shuts the stack down.
 */
#include "tools/camtool/manager_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "camera/device_records.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "camera/wq_device.h"
#include "tools/camtool/list_format.h"

namespace camtool {

namespace {

std::unique_ptr<CameraObject> MakeToolCamera(WQCameraMgr*) { return std::make_unique<ToolCamera>(); }

}  // namespace

WQCameraMgr* CameraManager() {
  SetCameraObjectMaker(&MakeToolCamera);
  return WQCameraMgr::GetCameraMgr();
}

ToolCamera::~ToolCamera() { UnInit(); }

int ToolCamera::Init(std::shared_ptr<CWQDevice> device) {
  if (!device) return CAMERA_STATUS_BAD_ARGUMENT;
  // On failure the device is not kept, so a later UnInit does nothing.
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
  // A camera whose record cannot be read is skipped, and the printed indexes stay the manager's.
  if (mgr->CameraEnumerateDevice(&count) != CAMERA_STATUS_SUCCESS) {
    std::printf("no camera found\n");
    return 1;
  }
  std::printf("%s\n", ListHeader().c_str());
  for (int i = 0; i < count; ++i) {
    DeviceInfo info;
    if (mgr->CameraGetDeviceInfo(i, &info) != CAMERA_STATUS_SUCCESS) continue;
    std::printf("%s\n", ListRow(i, info).c_str());
  }
  return 0;
}

int EndSession(int code) {
  ShutdownCameraStack();
  return code;
}

}  // namespace camtool
