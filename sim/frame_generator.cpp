#include "sim/frame_generator.h"

#include <algorithm>
#include <cmath>

namespace qzsim {

uint8_t SceneValue(uint32_t x, uint32_t y, uint32_t frameNumber) {
  // A bright block near the top-left corner marks orientation; everything else is a
  // diagonal ramp that shifts by one per frame so consecutive frames differ.
  if (x >= 16 && x < 80 && y >= 16 && y < 80) return 240;
  return static_cast<uint8_t>(((x + y + frameNumber) & 0xFF) * 3 / 4 + 16);
}

void RenderScene(uint8_t* out, size_t length, const FrameLayout& layout, uint32_t frameNumber,
                 double brightness) {
  if (out == nullptr || length == 0) return;
  const uint32_t bpp = layout.bytesPerPixel == 2 ? 2 : 1;
  const size_t pixels = length / bpp;
  const uint64_t width = layout.width != 0 ? layout.width : std::max<size_t>(pixels, 1);
  if (!(brightness >= 0.0)) brightness = 0.0;  // also catches NaN
  // One lookup table per frame keeps the per-pixel work to a table read.
  uint16_t table[256];
  for (int v = 0; v < 256; ++v) {
    const double scaled = std::min(255.0, std::round(v * brightness));
    table[v] = static_cast<uint16_t>(scaled);
  }
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t x = static_cast<uint32_t>(i % width);
    const uint32_t y = static_cast<uint32_t>(i / width);
    const uint16_t v = table[SceneValue(x, y, frameNumber)];
    if (bpp == 1) {
      out[i] = static_cast<uint8_t>(v);
    } else {
      const uint16_t word = static_cast<uint16_t>(v << 4);
      out[2 * i] = static_cast<uint8_t>(word & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>(word >> 8);
    }
  }
  if (pixels * bpp < length) out[length - 1] = 0;  // odd tail byte of a 16-bit layout
}

}  // namespace qzsim
