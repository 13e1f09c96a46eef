#pragma once
// How each processed media type is laid out in a snapshot file, and the
// conversions into those layouts. BMP keeps the image's own byte order where it
// can (blue first); JPEG and PNG take grey or red-green-blue samples.
#include <cstddef>
#include <cstdint>

#include "control/camera_file_type.h"

enum class SnapshotConversion : uint8_t {
  Copy,         // bytes as they are
  Mono12To8,    // 16-bit containers shifted right by 4, clamped to 255
  SwapRB,       // first and third byte of each pixel exchanged, others kept
  DropFourth,   // first three bytes of each 4-byte pixel
  SwapRBDrop4,  // of each 4-byte pixel: third, second, first byte
};

struct SnapshotLayout {
  uint32_t mediaType;
  uint32_t inBytes;  // bytes per pixel of the image
  // BMP: bits per pixel of the file and the conversion into it.
  uint32_t bmpBits;
  SnapshotConversion bmpConversion;
  // JPEG and PNG: 1 (grey) or 3 (red, green, blue) samples and the conversion.
  uint32_t fileComponents;
  SnapshotConversion fileConversion;
};

// The layout of a media type, or null when snapshots do not handle it.
const SnapshotLayout* FindSnapshotLayout(uint32_t mediaType);

// width x height x bytes per pixel in 64 bits; 0 for non-positive sizes.
uint64_t SnapshotImageBytes(int width, int height, uint32_t bytesPerPixel);

// Converts count pixels of in (inBytes each) into out with the conversion;
// out holds count x (output bytes per pixel).
void ConvertSnapshotPixels(SnapshotConversion conversion, uint32_t inBytes, const uint8_t* in, uint8_t* out,
                           size_t count);
// Output bytes per pixel of a conversion of inBytes-byte pixels.
uint32_t SnapshotOutBytes(SnapshotConversion conversion, uint32_t inBytes);
