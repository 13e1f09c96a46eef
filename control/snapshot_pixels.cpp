/*
 * Describes each handled media type's snapshot layout in one table and performs the byte
 * conversions the writers need. FindSnapshotLayout returns the row for a media type. The JPEG and
 * PNG writers read inBytes, fileComponents and fileConversion from that row, and
 * ConvertSnapshotPixels and SnapshotOutBytes turn pixels into the chosen layout.
 */
#include "control/snapshot_pixels.h"

#include <algorithm>
#include <cstring>

#include "camera/media_types.h"

namespace {

using C = SnapshotConversion;

// A media type not listed here has no layout, and the writers refuse it.
constexpr SnapshotLayout kLayouts[] = {
    // media type                 in  bmp bmp conversion  file  file conversion
    {CAMERA_MEDIA_TYPE_MONO8, 1, 8, C::Copy, 1, C::Copy},
    {CAMERA_MEDIA_TYPE_MONO12, 2, 8, C::Mono12To8, 1, C::Mono12To8},
    {CAMERA_MEDIA_TYPE_RGB8, 3, 24, C::SwapRB, 3, C::Copy},
    {CAMERA_MEDIA_TYPE_BGR8, 3, 24, C::Copy, 3, C::SwapRB},
    {CAMERA_MEDIA_TYPE_RGBA8, 4, 32, C::SwapRB, 3, C::DropFourth},
    {CAMERA_MEDIA_TYPE_BGRA8, 4, 32, C::Copy, 3, C::SwapRBDrop4},
};

}  // namespace

const SnapshotLayout* FindSnapshotLayout(uint32_t mediaType) {
  for (const auto& row : kLayouts) {
    if (row.mediaType == mediaType) return &row;
  }
  return nullptr;
}

uint64_t SnapshotImageBytes(int width, int height, uint32_t bytesPerPixel) {
  if (width <= 0 || height <= 0) return 0;
  // Computed in 64 bits so that 40000 x 40000 x 4 bytes does not overflow.
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bytesPerPixel;
}

uint32_t SnapshotOutBytes(SnapshotConversion conversion, uint32_t inBytes) {
  switch (conversion) {
    case C::Mono12To8:
      return 1;
    case C::DropFourth:
    case C::SwapRBDrop4:
      return 3;
    default:
      // Copy and SwapRB keep the input pixel size.
      return inBytes;
  }
}

void ConvertSnapshotPixels(SnapshotConversion conversion, uint32_t inBytes, const uint8_t* in, uint8_t* out,
                           size_t count) {
  switch (conversion) {
    case C::Copy:
      std::memcpy(out, in, count * inBytes);
      return;
    case C::Mono12To8:
      for (size_t i = 0; i < count; ++i) {
        // The container is little-endian: bytes 0x34, 0x0A give 0x0A34 = 2612, and 2612 >> 4 =
        // 163.
        const unsigned v = static_cast<unsigned>(in[2 * i]) | (static_cast<unsigned>(in[2 * i + 1]) << 8);
        // A container may carry more than 12 bits; such values are brightest white.
        out[i] = static_cast<uint8_t>(std::min(v >> 4, 255u));
      }
      return;
    case C::SwapRB:
      // Any inBytes other than 3 is treated as four-byte pixels, with the fourth byte kept in
      // place.
      if (inBytes == 3) {
        for (size_t i = 0; i < count; ++i, in += 3, out += 3) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
        }
      } else {
        for (size_t i = 0; i < count; ++i, in += 4, out += 4) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
          out[3] = in[3];
        }
      }
      return;
    case C::DropFourth:
      for (size_t i = 0; i < count; ++i, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
      return;
    case C::SwapRBDrop4:
      for (size_t i = 0; i < count; ++i, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      return;
  }
}
