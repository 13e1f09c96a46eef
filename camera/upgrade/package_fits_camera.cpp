/*
 * Decides whether an upgrade package may go to the device. It requires the camera type to match,
 * then looks for a compatibility table entry whose sensor type and board id are both the device's.
 * A null device, or any record that cannot be read, counts as unsupported. Only a table that
 * cannot be read gives the package read error.
 */
#include "camera/upgrade/package_fits_camera.h"

#include <algorithm>
#include <vector>

#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"

int PackageFitsCamera(CWQDevice* device, UpgradePackageReader& reader, const UpgradePackageHeader& header) {
  if (device == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  DeviceInfo info{};
  if (device->GetDeviceInfo(&info, nullptr) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_UNSUPPORTED;
  if (info.mCameraType != header.mCameraType) {
    DebugTraceA("upgrade package for camera type 0x%X, camera is 0x%X\n", header.mCameraType, info.mCameraType);
    return CAMERA_STATUS_UNSUPPORTED;
  }
  CStorageData* storage = device->StorageData();
  if (storage == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  DevicePropertyConfig config{};
  int sensorType = 0;
  if (storage->ReadPropertyConfig(&config) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_UNSUPPORTED;
  if (storage->GetSensorType(&sensorType) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_UNSUPPORTED;
  // The table is read only after the device's own records. An empty table fits no camera, because
  // any_of over it is false.
  std::vector<CompatibilityEntry> table;
  if (reader.ReadCompatibilityTable(header, &table) != 0) {
    DebugTraceA("upgrade package compatibility table cannot be read\n");
    return CAMERA_STATUS_PACKAGE_READ_FAILED;
  }
  // The sensor type is compared as unsigned, matching the table's field.
  const uint32_t sensor = static_cast<uint32_t>(sensorType);
  const bool fits = std::any_of(table.begin(), table.end(), [&](const CompatibilityEntry& e) {
    return e.mSensorType == sensor && e.mBoardId == config.mBoardId;
  });
  return fits ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_UNSUPPORTED;
}
