/*
 * Saves the image bytes unchanged through SnapshotFile. A null image is accepted only with zero
 * bytes, which leaves an empty file.
 */
#include "control/raw_writer.h"

#include "camera/status_codes.h"
#include "control/snapshot_file.h"

int WriteRawFile(const uint8_t* image, size_t bytes, const std::string& path) {
  if (image == nullptr && bytes != 0) return CAMERA_STATUS_BAD_ARGUMENT;
  SnapshotFile file;
  if (!file.Create(path)) return CAMERA_STATUS_FILE_CREATE_FAILED;
  if (!file.Write(image, bytes) || !file.Commit()) return CAMERA_STATUS_FILE_CREATE_FAILED;
  return CAMERA_STATUS_SUCCESS;
}
