#include "camera/status_codes.h"
#include "camera/wq_device.h"

// The device parameters for the camera control come with the capability tables.
int CWQDevice::GetDeviceParam(CameraCapability*, DeviceInfo*, DevicePropertyConfig*, DeviceVersionInfo*) {
  return CAMERA_STATUS_UNSUPPORTED;
}
