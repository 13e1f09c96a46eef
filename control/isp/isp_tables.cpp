#include "control/isp/isp_tables.h"

#include <algorithm>
#include <cmath>

#include "control/isp/isp_settings.h"

namespace qz::isp {

const PresetCurveRow kPresetCurves[3] = {
    // Straight up to 4080, then flat at 4080 (top exponent 0 keeps the last segment level).
    {.x0 = 4080, .x1 = 4080, .g0 = 1.0, .g1 = 1.0, .g2 = 0.0, .y0 = 4080, .y1 = 4080},
    // Lifted shadows, straight mid-tones, compressed highlights.
    {.x0 = 576, .x1 = 3360, .g0 = 0.8, .g1 = 1.0, .g2 = 1.7, .y0 = 896, .y1 = 2720},
    // Stronger shadow lift, flatter mid-tones.
    {.x0 = 768, .x1 = 2880, .g0 = 0.7, .g1 = 1.0, .g2 = 1.2, .y0 = 1280, .y1 = 2400},
};

namespace {

struct RawTypeRange {
  uint32_t first, last;
  int32_t size;
};
// Raw media types whose samples are not 12-bit; every other type gets 4096 entries.
constexpr RawTypeRange kOutTableSizes[] = {
    {0x01080000, 0x01080000, 256},   {0x01080002, 0x01080002, 256}, {0x01080008, 0x0108000B, 256},
    {0x010C0004, 0x010C0004, 1024},  {0x010C0026, 0x010C0029, 1024}, {0x01100003, 0x01100003, 1024},
    {0x0110000C, 0x0110000F, 1024},  {0x0110002E, 0x01100031, 0},  // 16-bit: refused
};

// Clamps a curve value to 0..4095 and truncates; NaN counts as 0.
uint16_t CurveLevel(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4095.0) return 4095;
  return static_cast<uint16_t>(v);
}

int Log2Size(int32_t size) { return size == 256 ? 8 : size == 1024 ? 10 : 12; }

}  // namespace

int32_t OutTableSizeForRawType(uint32_t rawMediaType) {
  for (const RawTypeRange& r : kOutTableSizes) {
    if (rawMediaType >= r.first && rawMediaType <= r.last) return r.size;
  }
  return 4096;
}

void FillDynamicCurve(uint16_t* table, int32_t gamma, int32_t contrast) {
  const double g = gamma / 100.0;
  const double c = contrast / 100.0;
  const double e = c <= 1.0 ? 2.0 - c : (2.0 - c) * 0.5 + 0.5;
  for (int i = 0; i < kIspCurveSize; ++i) {
    double v = std::min(4095.0, std::pow(i / 4095.0, g) * 4095.0);
    if (c != 1.0) {
      if (v > 2047.0) {
        v = std::pow((v - 2047.0) / 2047.0, e) * 2047.0 + 2047.0;
      } else {
        v = 2047.0 - std::pow((2047.0 - v) / 2047.0, e) * 2047.0;
      }
    }
    table[i] = CurveLevel(v);
  }
}

void FillPresetCurve(uint16_t* table, int32_t x0, int32_t x1, double g0, double g1, double g2, int32_t y0,
                     int32_t y1) {
  // Levels outside the curve would index outside it.
  x0 = std::clamp(x0, 0, kIspCurveSize - 1);
  x1 = std::clamp(std::max(x1, x0), 0, kIspCurveSize - 1);
  const double ymax = std::max(y0, y1);
  for (int i = 0; i < kIspCurveSize; ++i) {
    double v;
    if (i <= x0) {
      v = x0 > 0 ? std::pow(static_cast<double>(i) / x0, g0) * y0 : static_cast<double>(y0);
    } else if (i <= x1) {
      v = table[x0] + (ymax - y0) * std::pow(static_cast<double>(i - x0) / (x1 - x0), g1);
    } else {
      const double power = g2 == 0.0 ? 0.0 : std::pow(static_cast<double>(i - x1) / (4097 - x1), g2);
      v = table[x1] + (4096.0 - ymax) * (4097 - x1) / (4096 - x1) * power;
    }
    table[i] = CurveLevel(v);
  }
}

void FillStraightCurve(uint16_t* table) {
  for (int i = 0; i < kIspCurveSize; ++i) table[i] = static_cast<uint16_t>(i);
}

void BuildOutTable(const uint16_t* source, int32_t size, uint16_t* out) {
  const int32_t s = kIspCurveSize / size;
  for (int32_t k = 0; k < size; ++k) out[k] = static_cast<uint16_t>(source[k * s] / s);
}

void DeriveLookups(const uint16_t* const outTables[3], int32_t size, IspLookups* lookups) {
  const int n = Log2Size(size);
  const int32_t maxValue = size - 1;
  for (int ch = 0; ch < 3; ++ch) {
    const uint16_t* t = outTables[ch];
    auto at = [&](int32_t index) { return std::min<int32_t>(t[index], maxValue); };
    for (int32_t v = 0; v < 256; ++v) {
      const int32_t d = n - 8;  // table at least as deep as 8-bit samples
      lookups->mLut8[ch][v] = static_cast<uint8_t>(at(v << d) >> d);
    }
    for (int32_t v = 0; v < 4096; ++v) {
      const int32_t d = 12 - n;  // table at most as deep as 12-bit samples
      lookups->mLut12[ch][v] = static_cast<uint16_t>((at(v >> d) << d) | (v & ((1 << d) - 1)));
      lookups->mLut12To8[ch][v] = static_cast<uint8_t>(lookups->mLut12[ch][v] >> 4);
    }
  }
}

}  // namespace qz::isp
