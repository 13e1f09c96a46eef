#include "apps/viewer/back_buffer_copy.h"

#include <cstring>

namespace qzcameraapp {

void CopyBgrToXrgb(const uint8_t* bgr, int width, int height, uint8_t* dst, size_t dstStride) {
  const size_t srcStride = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = bgr + srcStride * static_cast<size_t>(y);
    uint8_t* d = dst + dstStride * static_cast<size_t>(y);
    // Four bytes per pixel, written as one word: the compiler vectorises this loop.
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
                             (static_cast<uint32_t>(s[2]) << 16);
      std::memcpy(d + 4 * static_cast<size_t>(x), &pixel, 4);
      s += 3;
    }
  }
}

}  // namespace qzcameraapp
