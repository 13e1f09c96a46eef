#pragma once
// USB discovery through the USB camera driver's list of device interfaces. The
// factory keeps no devices: every call creates fresh device objects, opened, and
// hands them over. A device that another object already holds open cannot be opened
// again (the driver admits one opener) and therefore does not appear.
#include "camera/camera_factory.h"

class CIOPoolMgr;

class CUsbCameraFactory : public CCameraFactory {
 public:
  // pool: the completion pool every device made here streams through (the device
  // manager's); null makes devices that open but cannot stream.
  explicit CUsbCameraFactory(CIOPoolMgr* pool = nullptr) : mPool(pool) {}

  // Appends every present device that opens and answers; 0, also when the
  // interface list cannot be read.
  int EnumCameras(DeviceArray* out) override;
  // Appends to the list every present device whose interface path no entry has
  // yet and that opens and answers; 0.
  int RefreshCameras(DeviceArray* keepAliveList) override;

 private:
  CIOPoolMgr* mPool;
};
