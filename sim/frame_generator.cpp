#include "sim/frame_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qzsim {
namespace {

// The bright orientation block: columns and rows 16..79.
constexpr uint32_t kBlockStart = 16;
constexpr uint32_t kBlockEnd = 80;
constexpr uint8_t kBlockValue = 240;

uint8_t RampValue(uint32_t phase) { return static_cast<uint8_t>((phase & 0xFF) * 3 / 4 + 16); }

}  // namespace

uint8_t SceneValue(uint32_t x, uint32_t y, uint32_t frameNumber) {
  // A bright block near the top-left corner marks orientation; everything else is a
  // diagonal ramp that shifts by one per frame so consecutive frames differ.
  if (x >= kBlockStart && x < kBlockEnd && y >= kBlockStart && y < kBlockEnd) return kBlockValue;
  return RampValue(x + y + frameNumber);
}

namespace {

// Writes rows of samples of type T (uint8_t, or uint16_t words stored little-endian):
// each row of the ramp is a window onto one precomputed run that repeats every 256
// pixels, shifted by the row and frame number, so a row costs one copy.
template <typename T>
void RenderRows(uint8_t* out, size_t pixels, uint64_t width, uint32_t frameNumber, const T (&sample)[256],
                T block) {
  const size_t rowPixels = static_cast<size_t>(std::min<uint64_t>(width, pixels));
  std::vector<T> run(rowPixels + 256);
  for (size_t i = 0; i < run.size(); ++i) run[i] = sample[RampValue(static_cast<uint32_t>(i))];
  T blockRun[kBlockEnd - kBlockStart];
  std::fill(std::begin(blockRun), std::end(blockRun), block);
  size_t done = 0;
  for (uint64_t y = 0; done < pixels; ++y) {
    const size_t count = std::min<size_t>(rowPixels, pixels - done);
    uint8_t* row = out + done * sizeof(T);
    const uint32_t shift = static_cast<uint32_t>((y + frameNumber) & 0xFF);
    std::memcpy(row, run.data() + shift, count * sizeof(T));
    if (y >= kBlockStart && y < kBlockEnd && count > kBlockStart) {
      const size_t end = std::min<size_t>(count, kBlockEnd);
      std::memcpy(row + kBlockStart * sizeof(T), blockRun, (end - kBlockStart) * sizeof(T));
    }
    done += count;
  }
}

}  // namespace

void RenderScene(uint8_t* out, size_t length, const FrameLayout& layout, uint32_t frameNumber,
                 double brightness) {
  if (out == nullptr || length == 0) return;
  const uint32_t bpp = layout.bytesPerPixel == 2 ? 2 : 1;
  const size_t pixels = length / bpp;
  const uint64_t width = layout.width != 0 ? layout.width : std::max<size_t>(pixels, 1);
  if (!(brightness >= 0.0)) brightness = 0.0;  // also catches NaN
  // One table per frame maps a scene value to the sample the brightness gives.
  uint16_t table[256];
  for (int v = 0; v < 256; ++v) {
    const double scaled = std::min(255.0, std::round(v * brightness));
    table[v] = static_cast<uint16_t>(scaled);
  }
  if (bpp == 1) {
    uint8_t sample[256];
    for (int v = 0; v < 256; ++v) sample[v] = static_cast<uint8_t>(table[v]);
    RenderRows<uint8_t>(out, pixels, width, frameNumber, sample, sample[kBlockValue]);
  } else {
    // 12-bit samples shifted left by 4, as little-endian 16-bit words.
    uint16_t sample[256];
    for (int v = 0; v < 256; ++v) {
      const uint16_t word = static_cast<uint16_t>(table[v] << 4);
      const uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
      std::memcpy(&sample[v], bytes, 2);
    }
    RenderRows<uint16_t>(out, pixels, width, frameNumber, sample, sample[kBlockValue]);
  }
  if (pixels * bpp < length) out[length - 1] = 0;  // odd tail byte of a 16-bit layout
}

}  // namespace qzsim
