#pragma once
// Snapshot file kinds of CameraSaveImage.
#include <cstdint>

enum CameraFileType : int32_t {
  CAMERA_FILE_JPG = 1,
  CAMERA_FILE_BMP = 2,
  CAMERA_FILE_RAW = 4,
  CAMERA_FILE_PNG = 8,
};
