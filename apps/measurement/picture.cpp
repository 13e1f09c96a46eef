/*
 * Allocate accepts only positive sizes with 24 or 32 bits under the pixel cap, then fills Stride()
 * times height bytes with zeros.
 */
#include "apps/measurement/picture.h"

namespace quantora {

bool Picture::Allocate(int32_t w, int32_t h, int32_t bits) {
  if (w <= 0 || h <= 0 || (bits != 24 && bits != 32)) return false;
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxPicturePixels) return false;
  width = w;
  height = h;
  bitsPerPixel = bits;
  pixels.assign(Stride() * static_cast<size_t>(h), 0);
  return true;
}

}  // namespace quantora
