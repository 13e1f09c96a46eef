/*
 * Sizes a picture's pixel buffer after checking its dimensions, depth and pixel count.
 */
#include "apps/measurement/results/picture.h"

namespace quantora {

bool Picture::Allocate(int32_t w, int32_t h, int32_t bits, bool zero) {
  if (w <= 0 || h <= 0 || (bits != 24 && bits != 32)) return false;
  // The sizes are multiplied in 64 bits: 20000 by 20000 is 400 million pixels and is refused.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxPicturePixels) return false;
  width = w;
  height = h;
  bitsPerPixel = bits;
  const size_t size = Stride() * static_cast<size_t>(h);
  if (zero) {
    pixels.assign(size, 0);
  } else {
    pixels.clear();
    pixels.resize(size);
  }
  return true;
}

}  // namespace quantora
