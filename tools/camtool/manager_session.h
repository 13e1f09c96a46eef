#pragma once
// camtool's way into the camera stack: the process's camera manager, with a small
// camera object of camtool's own installed as the object the manager makes when a
// camera is opened. The object attaches to the device and hands it to the command,
// which drives the stream itself.
#include <memory>

#include "camera/camera_object_seam.h"

class CWQDevice;
class WQCameraMgr;

namespace camtool {

// Simulated cameras are attached only as QZCAM_SIM lists them (./run.sh sets
// it); without it camtool sees the cameras that are really there.

// The camera manager, with camtool's camera object installed.
WQCameraMgr* CameraManager();

// The object the manager makes for camtool: attached to its device from Init to UnInit.
class ToolCamera : public CameraObject {
 public:
  ~ToolCamera() override;
  int Init(std::shared_ptr<CWQDevice> device) override;
  void UnInit() override;
  CDevKeepAliveObj* KeepAlive() override { return nullptr; }
  CWQDevice* Device() const { return mDevice.get(); }

 private:
  std::shared_ptr<CWQDevice> mDevice;
};

// camtool list: enumerates through the manager and prints one line per camera.
int ListCameras();

// Ends the camera stack (open cameras closed, its threads joined) and hands back
// code for main to return.
int EndSession(int code);

}  // namespace camtool
