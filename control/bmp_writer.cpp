/*
 * Writes an image as a BMP file. The media type's snapshot layout sets the output bits per pixel
 * and how input pixels are converted. Sizes are checked before any file is created, and the
 * 54-byte header is built in memory. The header is written first, then a grey palette for 8-bit
 * output, then the pixel rows through SnapshotFile, which must be committed to finish the file.
 */
#include "control/bmp_writer.h"

#include <cstring>
#include <memory>
#include <new>

#include "camera/status_codes.h"
#include "control/snapshot_file.h"
#include "control/snapshot_pixels.h"

namespace {

// A 14-byte file header followed by the 40-byte info header.
constexpr uint32_t kHeadersBytes = 14 + 40;
constexpr uint32_t kPaletteBytes = 256 * 4;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int WriteBmpFile(const uint8_t* image, const std::string& path, int width, int height, uint32_t mediaType) {
  const SnapshotLayout* layout = FindSnapshotLayout(mediaType);
  if (layout == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  if (image == nullptr || width <= 0 || height <= 0) return CAMERA_STATUS_BAD_ARGUMENT;
  const uint32_t outBytes = layout->bmpBits / 8;
  const uint64_t rowBytes = static_cast<uint64_t>(width) * outBytes;
  // Rounds each row up to a multiple of 4 bytes; for example, width 3 at 24 bits gives 9 bytes,
  // padded to 12.
  const uint64_t paddedRow = (rowBytes + 3) & ~uint64_t{3};
  const uint64_t pixelBytes = paddedRow * static_cast<uint64_t>(height);
  const uint32_t offset = kHeadersBytes + (outBytes == 1 ? kPaletteBytes : 0);
  // The file size must fit the header's 32-bit size field.
  if (pixelBytes + offset > 0xFFFFFFFFull || height > 0x7FFFFFFF) return CAMERA_STATUS_UNSUPPORTED;

  uint8_t header[kHeadersBytes] = {'B', 'M'};
  Put32(header + 2, static_cast<uint32_t>(offset + pixelBytes));
  Put32(header + 10, offset);
  Put32(header + 14, 40);
  Put32(header + 18, static_cast<uint32_t>(width));
  Put32(header + 22, static_cast<uint32_t>(-height));  // rows top to bottom
  Put16(header + 26, 1);
  Put16(header + 28, static_cast<uint16_t>(layout->bmpBits));
  Put32(header + 34, static_cast<uint32_t>(pixelBytes));
  Put32(header + 46, outBytes == 1 ? 256 : 0);

  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[paddedRow]);
  if (!row) return CAMERA_STATUS_FAILED;
  // Conversion fills only the first width × outBytes bytes, so the zeroed tail stays as row
  // padding for every row.
  std::memset(row.get(), 0, paddedRow);

  SnapshotFile file;
  if (!file.Create(path)) return CAMERA_STATUS_FILE_CREATE_FAILED;
  bool ok = file.Write(header, sizeof header);
  if (outBytes == 1) {
    uint8_t palette[kPaletteBytes];
    for (int i = 0; i < 256; ++i) {
      palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<uint8_t>(i);
      palette[4 * i + 3] = 0;
    }
    ok = ok && file.Write(palette, sizeof palette);
  }
  const uint64_t inRow = static_cast<uint64_t>(width) * layout->inBytes;
  // The image goes out in one write only when no conversion is needed and the rows carry no
  // padding.
  if (layout->bmpConversion == SnapshotConversion::Copy && paddedRow == rowBytes) {
    ok = ok && file.Write(image, pixelBytes);  // already the file's layout
  } else {
    for (int y = 0; ok && y < height; ++y) {
      ConvertSnapshotPixels(layout->bmpConversion, layout->inBytes, image + inRow * static_cast<uint64_t>(y),
                            row.get(), static_cast<size_t>(width));
      ok = file.Write(row.get(), paddedRow);
    }
  }
  if (!ok || !file.Commit()) return CAMERA_STATUS_FILE_CREATE_FAILED;
  return CAMERA_STATUS_SUCCESS;
}
