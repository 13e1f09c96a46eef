/*
 * Picks the CUpgrade subclass that fits a camera and runs one upgrade with it, holding the
 * device's recursive lock from before the type or model is examined until Upgrade returns. USB
 * cameras are chosen by the device type read from the camera, and GigE cameras by the upgrade kind
 * in their model's info. Each upgrade object is built inside its case and lives only for that one
 * Upgrade call.
 */
#include "camera/upgrade/upgrade_for_device.h"

#include <mutex>

#include "camera/camera_models.h"
#include "camera/status_codes.h"
#include "camera/upgrade/upgrade_gige_camera.h"
#include "camera/upgrade/upgrade_u2_camera.h"
#include "camera/upgrade/upgrade_u3_camera.h"
#include "camera/usb/usb_camera.h"
#include "platform/debugout/debug_trace.h"

int UpgradeUsbCamera(CUsbCamera* camera, const char* file, UpgradeProgressCallback progress, int user) {
  if (camera == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Taken before the type read, so the type read and the whole upgrade share one hold of the lock;
  // being recursive, it can be taken again by this thread while held.
  std::lock_guard<std::recursive_mutex> lock(camera->DeviceLock());
  uint16_t type = 0;
  const int status = camera->GetDeviceType(&type);
  // A failed type read is returned as it is, before any upgrade object exists.
  if (status != CAMERA_STATUS_SUCCESS) return status;
  switch (type) {
    case DEVICE_TYPE_USB3: {
      CUpgradeU3Camera upgrade(camera);
      return upgrade.Upgrade(file, progress, user);
    }
    case DEVICE_TYPE_USB2: {
      CUpgradeU2Camera upgrade(camera);
      return upgrade.Upgrade(file, progress, user);
    }
    default:
      DebugTraceA("this camera Does not support upgrade\n");
      return CAMERA_STATUS_UNSUPPORTED;
  }
}

int UpgradeGigeCamera(CWQDevice* camera, DeviceModelCode model, const char* file, UpgradeProgressCallback progress,
                      int user) {
  if (camera == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::recursive_mutex> lock(camera->DeviceLock());
  // kStandard breaks out to the plain layout below; with no default case, any unnamed kind reaches
  // it as well.
  switch (qz::CameraModelInfoFor(model).gigeUpgrade) {
    case qz::GigeUpgradeKind::kFlash4M: {
      CUpgradeGigeCameraFlash4M upgrade(camera);
      return upgrade.Upgrade(file, progress, user);
    }
    case qz::GigeUpgradeKind::kFlash4MEF: {
      CUpgradeGigeCameraFlash4MEF upgrade(camera);
      return upgrade.Upgrade(file, progress, user);
    }
    case qz::GigeUpgradeKind::kStandard:
      break;
  }
  CUpgradeGigeCamera upgrade(camera);
  return upgrade.Upgrade(file, progress, user);
}
