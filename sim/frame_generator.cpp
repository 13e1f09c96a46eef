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

FilterSite FilterSiteAt(uint32_t x, uint32_t y) {
  if ((y & 1) == 0) return (x & 1) == 0 ? FilterSite::kGreen : FilterSite::kRed;
  return (x & 1) == 0 ? FilterSite::kBlue : FilterSite::kGreen;
}

double SiteResponse(const ColourResponse& response, FilterSite site) {
  switch (site) {
    case FilterSite::kRed:
      return response.red;
    case FilterSite::kBlue:
      return response.blue;
    case FilterSite::kGreen:
      break;
  }
  return response.green;
}

namespace {

double Clean(double factor) { return factor >= 0.0 ? factor : 0.0; }  // also catches NaN

uint16_t ScaledValue(int v, double factor) { return static_cast<uint16_t>(std::min(255.0, std::round(v * factor))); }

constexpr FilterSite kSites[] = {FilterSite::kRed, FilterSite::kGreen, FilterSite::kBlue};
size_t SiteIndex(FilterSite site) { return static_cast<size_t>(site); }

// Writes rows of samples of type T (uint8_t, or uint16_t words stored little-endian),
// with one sample table per filter site. Each row of the ramp is a window onto one
// precomputed run that repeats every 256 pixels, shifted by the row and frame number,
// so a row costs one copy; there is one run per row parity and shift parity, since the
// filter under a run position depends on both.
template <typename T>
void RenderRows(uint8_t* out, size_t pixels, uint64_t width, uint32_t frameNumber, const T (&sample)[3][256]) {
  const size_t rowPixels = static_cast<size_t>(std::min<uint64_t>(width, pixels));
  std::vector<T> runs[2][2];
  for (uint32_t rowParity = 0; rowParity < 2; ++rowParity) {
    for (uint32_t shiftParity = 0; shiftParity < 2; ++shiftParity) {
      std::vector<T>& run = runs[rowParity][shiftParity];
      run.resize(rowPixels + 256);
      // Run position i shows column i - shift, whose parity is that of i + shift.
      for (size_t i = 0; i < run.size(); ++i) {
        const FilterSite site = FilterSiteAt(static_cast<uint32_t>((i + shiftParity) & 1), rowParity);
        run[i] = sample[SiteIndex(site)][RampValue(static_cast<uint32_t>(i))];
      }
    }
  }
  T blockRun[2][kBlockEnd - kBlockStart];
  for (uint32_t rowParity = 0; rowParity < 2; ++rowParity) {
    for (uint32_t x = kBlockStart; x < kBlockEnd; ++x) {
      blockRun[rowParity][x - kBlockStart] = sample[SiteIndex(FilterSiteAt(x, rowParity))][kBlockValue];
    }
  }
  size_t done = 0;
  for (uint64_t y = 0; done < pixels; ++y) {
    const size_t count = std::min<size_t>(rowPixels, pixels - done);
    uint8_t* row = out + done * sizeof(T);
    const uint32_t shift = static_cast<uint32_t>((y + frameNumber) & 0xFF);
    const uint32_t rowParity = static_cast<uint32_t>(y & 1);
    std::memcpy(row, runs[rowParity][shift & 1].data() + shift, count * sizeof(T));
    if (y >= kBlockStart && y < kBlockEnd && count > kBlockStart) {
      const size_t end = std::min<size_t>(count, kBlockEnd);
      std::memcpy(row + kBlockStart * sizeof(T), blockRun[rowParity], (end - kBlockStart) * sizeof(T));
    }
    done += count;
  }
}

}  // namespace

uint8_t SceneSample(uint32_t x, uint32_t y, uint32_t frameNumber, double brightness,
                    const ColourResponse& response) {
  const double factor = Clean(brightness) * Clean(SiteResponse(response, FilterSiteAt(x, y)));
  return static_cast<uint8_t>(ScaledValue(SceneValue(x, y, frameNumber), factor));
}

void RenderScene(uint8_t* out, size_t length, const FrameLayout& layout, uint32_t frameNumber,
                 double brightness, const ColourResponse& response) {
  if (out == nullptr || length == 0) return;
  const uint32_t bpp = layout.bytesPerPixel == 2 ? 2 : 1;
  const size_t pixels = length / bpp;
  const uint64_t width = layout.width != 0 ? layout.width : std::max<size_t>(pixels, 1);
  brightness = Clean(brightness);
  // One table per filter site and frame maps a scene value to the sample it gives.
  uint16_t table[3][256];
  for (FilterSite site : kSites) {
    const double factor = brightness * Clean(SiteResponse(response, site));
    for (int v = 0; v < 256; ++v) table[SiteIndex(site)][v] = ScaledValue(v, factor);
  }
  if (bpp == 1) {
    uint8_t sample[3][256];
    for (size_t s = 0; s < 3; ++s) {
      for (int v = 0; v < 256; ++v) sample[s][v] = static_cast<uint8_t>(table[s][v]);
    }
    RenderRows<uint8_t>(out, pixels, width, frameNumber, sample);
  } else {
    // 12-bit samples shifted left by 4, as little-endian 16-bit words.
    uint16_t sample[3][256];
    for (size_t s = 0; s < 3; ++s) {
      for (int v = 0; v < 256; ++v) {
        const uint16_t word = static_cast<uint16_t>(table[s][v] << 4);
        const uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
        std::memcpy(&sample[s][v], bytes, 2);
      }
    }
    RenderRows<uint16_t>(out, pixels, width, frameNumber, sample);
  }
  if (pixels * bpp < length) out[length - 1] = 0;  // odd tail byte of a 16-bit layout
}

}  // namespace qzsim
