// The camera manager creates camera objects through the camera-object seam: this is
// the maker it calls, installed when the camera stack starts.
#include <memory>
#include <new>

#include "camera/camera_object_seam.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"

namespace {

std::unique_ptr<CameraObject> MakeCameraControl(WQCameraMgr* manager) {
  return std::unique_ptr<CameraObject>(new (std::nothrow) CameraControl(manager));
}

// Programs that link the whole camera stack get the maker without asking.
const bool kMakerInstalled = (InstallCameraControlMaker(), true);

}  // namespace

void InstallCameraControlMaker() { SetCameraObjectMaker(&MakeCameraControl); }
