#pragma once
// The frame display's copy of a processed frame (top-down rows of blue, green,
// red bytes) into the view's 32-bit back buffer, row by row: four pixels per byte
// shuffle where the processor has it (chosen at run time), else word by word.
#include <cstddef>
#include <cstdint>

namespace qzcameraapp {

// dst rows are dstStride bytes apart and hold width 32-bit pixels (blue, green,
// red, 0xFF in memory order).
void CopyBgrToXrgb(const uint8_t* bgr, int width, int height, uint8_t* dst, size_t dstStride);

}  // namespace qzcameraapp
