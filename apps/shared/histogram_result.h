#pragma once
// The result block of one counted picture: 1026 unsigned 32-bit values, red,
// green, blue and grey bins of 256 each, the largest of those 1024 bins, and the
// picture's pixel count (width x height). The worker fills it, the histogram
// window keeps the last one and draws from it.
#include <cstddef>
#include <cstdint>

namespace qz::app {

struct HistogramResult {
  uint32_t mRed[256];
  uint32_t mGreen[256];
  uint32_t mBlue[256];
  uint32_t mGray[256];
  uint32_t mMaximum;     // largest of the 1024 bins
  uint32_t mPixelCount;  // width x height
};
static_assert(sizeof(HistogramResult) == 1026 * 4);
static_assert(offsetof(HistogramResult, mGray) == 768 * 4);
static_assert(offsetof(HistogramResult, mMaximum) == 1024 * 4);
static_assert(offsetof(HistogramResult, mPixelCount) == 1025 * 4);

// Grey value of a pixel, as the histogram counts it.
constexpr uint32_t HistogramGray(uint32_t r, uint32_t g, uint32_t b) { return (76 * r + 150 * g + 29 * b) >> 8; }

}  // namespace qz::app
