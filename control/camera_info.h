#pragma once
// CameraInfo: what the camera API reports about an open camera in one 840-byte
// record: the device's identity record (its first 596 bytes), a 32-bit 1 for
// "opened", and the current image settings with the live metering windows and the
// automatic-exposure range in force in place of the stored ones.
#include <cstddef>
#include <cstdint>

#include "camera/device_records.h"
#include "control/camera_parameter_block.h"

constexpr size_t kCameraInfoDeviceBytes = 596;

struct CameraInfo {
  uint8_t mDevice[kCameraInfoDeviceBytes];  // +0, the DeviceInfo's first 596 bytes
  int32_t mOpened;                          // +596, always 1
  ImageSettingBlock mImage;                 // +600
};
static_assert(sizeof(CameraInfo) == 840);
static_assert(offsetof(CameraInfo, mOpened) == 596);
static_assert(offsetof(CameraInfo, mImage) == 600);
static_assert(offsetof(DeviceInfo, mOpened) == kCameraInfoDeviceBytes);
