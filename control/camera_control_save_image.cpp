// Snapshots of one image into a file, and the recording slot.
#include <string>

#include "camera/status_codes.h"
#include "control/bmp_writer.h"
#include "control/camera_control.h"
#include "control/jpeg_writer.h"
#include "control/png_writer.h"
#include "control/raw_writer.h"
#include "control/snapshot_pixels.h"

// Writes one frame to path plus the extension its type selects. Every failed check returns
// CAMERA_STATUS_BAD_ARGUMENT; otherwise the writer's status is returned.
int CameraControl::CameraSaveImage(const char* path, const uint8_t* image, const FrameHead* head, int32_t type,
                                   int32_t unused) {
  (void)unused;
  // These are checked before the state lock is taken, so a null argument never waits for it.
  if (image == nullptr || head == nullptr || path == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(mStateLock);
  const std::string base(path);
  const uint32_t mediaType = head->mMediaType;
  // Raw output is used only when bit 0x01000000 of the media type is set and bit 0x02000000 is
  // clear. A raw request for any other media type falls through to the next check and is refused
  // there.
  if (type == CAMERA_FILE_RAW && (mediaType & 0x01000000u) != 0 && (mediaType & 0x02000000u) == 0) {
    // A negative byte count is refused before it is cast to size_t.
    if (head->mDataBytes < 0) return CAMERA_STATUS_BAD_ARGUMENT;
    return WriteRawFile(image, static_cast<size_t>(head->mDataBytes), base + ".raw");
  }
  if (type != CAMERA_FILE_BMP && type != CAMERA_FILE_PNG && type != CAMERA_FILE_JPG) return CAMERA_STATUS_BAD_ARGUMENT;
  // The head's data must hold the whole image the writers will read.
  if (const SnapshotLayout* layout = FindSnapshotLayout(mediaType); layout != nullptr) {
    const uint64_t bytes = SnapshotImageBytes(head->mWidth, head->mHeight, layout->inBytes);
    // Refused: a size of zero (width or height 0), or data shorter than width × height × the
    // layout's bytes per pixel. A media type with no layout skips this check.
    if (bytes == 0 || head->mDataBytes < 0 || static_cast<uint64_t>(head->mDataBytes) < bytes) {
      return CAMERA_STATUS_BAD_ARGUMENT;
    }
  }
  switch (type) {
    case CAMERA_FILE_BMP:
      return WriteBmpFile(image, base + ".bmp", head->mWidth, head->mHeight, mediaType);
    case CAMERA_FILE_PNG:
      return WritePngImage(image, base + ".png", head->mWidth, head->mHeight, mediaType);
    // Only JPG reaches this branch, because every other type was refused above.
    default:
      return WriteJpegFile(image, base + ".jpg", head->mWidth, head->mHeight, mediaType);
  }
}

void CameraControl::SetRecordingWriter(std::unique_ptr<qz::avi::AviWriter> writer) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  // The previous writer is closed with AVI_close before the move assignment destroys it. Passing a
  // null writer only closes the old one.
  if (mAviWriter) qz::avi::AVI_close(mAviWriter.get());
  mAviWriter = std::move(writer);
}
