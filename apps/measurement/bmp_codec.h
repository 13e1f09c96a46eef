#pragma once
// BMP files in memory. Project files carry their picture as a complete BMP file,
// and the Excel export hands the measured picture over as one; both are made and
// read here, without a file on disk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "apps/measurement/picture.h"

namespace quantora {

// A bottom-up BMP (BITMAPFILEHEADER, 40-byte BITMAPINFOHEADER, uncompressed rows
// padded to four bytes) of the picture's depth; empty for an empty picture.
std::vector<uint8_t> EncodeBmp(const Picture& picture);
// The same BMP appended to out; false (out unchanged) for an empty picture.
bool AppendBmp(const Picture& picture, std::vector<uint8_t>* out);
// The size EncodeBmp gives, 0 for an empty picture.
size_t BmpSize(const Picture& picture);

// Reads an uncompressed BMP of 8 bits with a palette (widened to 24 bits), 24 or
// 32 bits, bottom-up or top-down; 32-bit files may also give the standard
// blue-green-red bit fields. Every header field, the palette and the pixel rows
// are checked against the bytes given (in 64 bits) before use. False, with the
// picture untouched, for anything else.
bool DecodeBmp(const uint8_t* data, size_t size, Picture* picture);

}  // namespace quantora
