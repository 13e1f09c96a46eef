#include "camera/upgrade/package_fits_camera.h"

#include <algorithm>
#include <vector>

#include "camera/status_codes.h"
#include "control/debug_trace.h"

bool PackageFitsCamera(CWQDevice* device, UpgradePackageReader& reader, const UpgradePackageHeader& header) {
  if (device == nullptr) return false;
  DeviceInfo info{};
  if (device->GetDeviceInfo(&info, nullptr) != CAMERA_STATUS_SUCCESS) return false;
  if (info.mCameraType != header.mCameraType) {
    DebugTraceA("upgrade package for camera type 0x%X, camera is 0x%X\n", header.mCameraType, info.mCameraType);
    return false;
  }
  CStorageData* storage = device->StorageData();
  if (storage == nullptr) return false;
  DevicePropertyConfig config{};
  int sensorType = 0;
  if (storage->ReadPropertyConfig(&config) != CAMERA_STATUS_SUCCESS) return false;
  if (storage->GetSensorType(&sensorType) != CAMERA_STATUS_SUCCESS) return false;
  std::vector<CompatibilityEntry> table;
  if (reader.ReadCompatibilityTable(header, &table) != 0) return false;
  const uint32_t sensor = static_cast<uint32_t>(sensorType);
  return std::any_of(table.begin(), table.end(), [&](const CompatibilityEntry& e) {
    return e.mSensorType == sensor && e.mBoardId == config.mBoardId;
  });
}
