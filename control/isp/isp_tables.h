#pragma once
// Tone curves and the tables derived from them: the built-in preset rows, the output
// table size by raw media type, and the lookups the converters index with 8-bit or
// 12-bit samples.
#include <cstdint>

namespace qz::isp {

// One built-in preset: three power segments (levels x0, x1; output levels y0, y1;
// exponents g0..g2). An exponent g2 of 0 makes the top segment flat.
struct PresetCurveRow {
  int32_t x0, x1;
  double g0, g1, g2;
  int32_t y0, y1;
};
// Presets 0..2 are rebuilt at every initialisation; preset 3 stays straight.
extern const PresetCurveRow kPresetCurves[3];

// Output table size for the camera's raw media type: 256 (8-bit), 1024 (10-bit),
// 4096 (12-bit) or 0 for 16-bit types, which the tone curves cannot serve.
int32_t OutTableSizeForRawType(uint32_t rawMediaType);

// Curve generators over kIspCurveSize levels (double precision, truncated).
void FillDynamicCurve(uint16_t* table, int32_t gamma, int32_t contrast);
void FillPresetCurve(uint16_t* table, int32_t x0, int32_t x1, double g0, double g1, double g2, int32_t y0,
                     int32_t y1);
void FillStraightCurve(uint16_t* table);

// out[k] = source[k * s] / s with s = 4096 / size.
void BuildOutTable(const uint16_t* source, int32_t size, uint16_t* out);

// Lookups by sample depth, derived from the three output tables. A table of another
// depth than the sample is reached by scaling the index, and its values are scaled
// back (keeping the low bits the table cannot express), so a curve applies the same
// way whatever depth the frames have; values beyond the depth saturate.
struct IspLookups {
  uint8_t mLut8[3][256];     // R, G, B by 8-bit sample
  uint16_t mLut12[3][4096];  // R, G, B by 12-bit sample
  uint8_t mLut12To8[3][4096];  // mLut12 reduced to 8 bits
};
void DeriveLookups(const uint16_t* const outTables[3], int32_t size, IspLookups* lookups);

}  // namespace qz::isp

using qz::isp::IspLookups;
