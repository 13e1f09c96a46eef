#pragma once
// BMP files in memory. Project files carry their picture as a complete BMP file,
// and the Excel export hands the measured picture over as one; both are made and
// read here, without a file on disk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "apps/measurement/results/picture.h"

namespace quantora {

// A bottom-up BMP (BITMAPFILEHEADER, 40-byte BITMAPINFOHEADER, uncompressed rows
// padded to four bytes) of the picture's depth; empty for an empty picture.
std::vector<uint8_t> EncodeBmp(const Picture& picture);
// The same BMP appended to out; false (out unchanged) for an empty picture.
bool AppendBmp(const Picture& picture, std::vector<uint8_t>* out);
// The size EncodeBmp gives, 0 for an empty picture.
size_t BmpSize(const Picture& picture);

// The fixed 54 bytes before the rows of the BMP EncodeBmp makes (empty for an
// empty picture); the rows follow bottom-up, each padded with zeros to four bytes.
std::vector<uint8_t> BmpHeader(const Picture& picture);
size_t BmpRowPadding(const Picture& picture);

// Where the pixels of a checked BMP lie.
struct BmpLayout {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;          // 8, 24 or 32 in the file
  bool topDown = false;
  uint64_t pixelOffset = 0;  // from the start of the BMP
  uint64_t stride = 0;       // bytes per row in the file
  uint64_t paletteOffset = 0;
  uint32_t paletteCount = 0;
};
// Checks the headers of a BMP of totalSize bytes from its first `available`
// bytes: every field, the palette and the rows within totalSize (in 64 bits).
// False when anything is refused or the headers reach beyond `available`.
bool ParseBmpHeader(const uint8_t* data, size_t available, uint64_t totalSize, BmpLayout* layout);
// The depth a picture of the layout has (8-bit files are widened to 24).
inline int32_t PictureBits(const BmpLayout& layout) { return layout.bits == 32 ? 32 : 24; }

// Reads an uncompressed BMP of 8 bits with a palette (widened to 24 bits), 24 or
// 32 bits, bottom-up or top-down; 32-bit files may also give the standard
// blue-green-red bit fields. Every header field, the palette and the pixel rows
// are checked against the bytes given (in 64 bits) before use. False, with the
// picture untouched, for anything else.
bool DecodeBmp(const uint8_t* data, size_t size, Picture* picture);

}  // namespace quantora
