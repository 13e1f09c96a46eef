#pragma once
// Vector kernels of the Bayer-to-colour conversion, built once per instruction set
// (SSE4.1 and AVX2 on x86-64) and chosen when the first frame is converted. Every
// kernel gives exactly the bytes of the plain loops it replaces; the plain loops stay
// the baseline for processors without these instruction sets, and for the columns a
// kernel leaves over at the end of a row. Every AVX2 kernel returns with the upper
// halves of the vector registers cleared, so SSE code that runs next on the thread
// (ours or a library's) does not pay for a dirty state.
#include <cstdint>

// The vector kernels are built where the compiler can target an instruction set per
// file (GCC on x86-64); elsewhere only the baseline exists.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QZ_ISP_SIMD_KERNELS 1
// The kernels' helpers are always inlined, so each kernel is one function of vector
// code at every optimisation level (the upper-half clearing at its end included).
#define QZ_ISP_VEC inline __attribute__((always_inline))
#endif

namespace qz::isp {

enum class SimdLevel : uint8_t { Baseline = 0, Sse41 = 1, Avx2 = 2 };

// How the kernels write a pixel: colour in R, G, B or B, G, R order with 3 or 4 bytes
// (the fourth 255), or the luma (76 R + 150 G + 29 B) >> 8 in 1, 3 or 4 bytes.
enum class PixelLayout : uint8_t { Rgb3, Bgr3, Rgba4, Bgra4, Grey1, Grey3, Grey4, Count };
constexpr int kPixelLayouts = static_cast<int>(PixelLayout::Count);

// The planes of three consecutive processed row pairs that demosaicing reads, one byte
// per quartet: the row above the pair (its B and Gb), the pair itself and the row below
// it (its Gr and R).
struct DemosaicPlanes {
  const uint8_t* upB;
  const uint8_t* upGb;
  const uint8_t* gr;
  const uint8_t* r;
  const uint8_t* b;
  const uint8_t* gb;
  const uint8_t* downGr;
  const uint8_t* downR;
};

// The four half rows of one output row pair (the pixels at even and at odd columns of
// both rows), each as planar R, G, B with one byte per quartet: half[h][c] is half row
// h (row 0 even, row 0 odd, row 1 even, row 1 odd) of channel c (R, G, B).
struct HalfRowSet {
  uint8_t* half[4][3];
};

struct SimdKernels {
  SimdLevel level;
  // Bilinear demosaicing of the inner quartets of one row pair straight from 8-bit
  // mosaic rows: up (the row above the pair), row0, row1 (the pair) and down (the row
  // below). Writes pixels 2 q0 .. of both output rows for as many whole vectors of
  // quartets as fit before q1 (q1 at most the last quartet column), and returns the
  // first quartet it did not write.
  int (*demosaicRowPair[kPixelLayouts])(const uint8_t* up, const uint8_t* row0, const uint8_t* row1,
                                        const uint8_t* down, int q0, int q1, uint8_t* out0, uint8_t* out1);
  // Interleaves one output row from its half rows (the R, G, B planes of the pixels at
  // even and at odd columns, one byte per quartet): quartets q0 .. as above.
  int (*packHalfRows[kPixelLayouts])(const uint8_t* er, const uint8_t* eg, const uint8_t* eb, const uint8_t* odr,
                                     const uint8_t* og, const uint8_t* ob, int q0, int q1, uint8_t* dst);
  // The arithmetic of the colour pipeline on a row pair of 8-bit samples, for gains of
  // at most 256 and matrix coefficients within 16 bits: the gains (R and B capped at
  // 255, the G mean from the uncapped G values), the matrix (256 = 1.0) and the shift,
  // each quartet's four results clamped to -1 .. 256 into the rows r, gr, gb and b.
  // Quartets 0 .. as many whole vectors as fit before q1; returns where it stopped.
  int (*pipelineRowPair8)(const uint8_t* row0, const uint8_t* row1, int q1, const int32_t* gains,
                          const int32_t* matrix, int16_t* r, int16_t* gr, int16_t* gb, int16_t* b);
  // The same on a row pair of 12-bit samples (values above 4095 read as 4095) with the
  // tone curve still to come, so at 12 bits inside: every gain and coefficient the
  // set-up lets through, each result clamped to -1 .. 4096.
  int (*pipelineRowPair12)(const uint16_t* row0, const uint16_t* row1, int q1, const int32_t* gains,
                           const int32_t* matrix, int16_t* r, int16_t* gr, int16_t* gb, int16_t* b);
  // 12-bit samples to 8 bits as the colour converters read them: min(v, 4095) >> 4.
  // Returns the first sample it did not write.
  int (*reduce12)(const uint16_t* in, int n, uint8_t* out);
  // Same-colour 3 x 3 sharpening of one plane, quartets q0 .. (q0 at least 1, q1 at
  // most the last quartet column) for strengths of -128 .. 128:
  // X + (X - M9) x s / 100 clamped to 0 .. 255, M9 the mean of the 3 x 3 neighbours.
  int (*sharpenRow)(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int q0, int q1, int32_t strength,
                    uint8_t* dst);
  // Bilinear demosaicing of the inner quartets q0 .. of processed planes (as above,
  // q0 at least 1 and q1 at most the last quartet column): into half rows, or
  // straight into the pixels 2 q0 .. of both output rows in a layout.
  int (*demosaicPlanesToHalves)(const DemosaicPlanes& p, int q0, int q1, const HalfRowSet& out);
  int (*demosaicPlanesToPixels[kPixelLayouts])(const DemosaicPlanes& p, int q0, int q1, uint8_t* out0,
                                               uint8_t* out1);
  // Contrast in YUV about one luma map (values clamped to -512 .. 767, which changes
  // no result), in place on the R, G, B half rows, quartets q0 ..
  int (*contrastRow)(uint8_t* r, uint8_t* g, uint8_t* b, int q0, int q1, const int16_t* lumaMap);
};

// The best level this processor runs.
SimdLevel DetectedSimdLevel();
// The level the conversion uses: the detected one unless a lower one was asked for.
SimdLevel ActiveSimdLevel();
// Limits the level (never above the detected one); returns the level now active. Lets
// tests run every level the machine has, the baseline included.
SimdLevel LimitSimdLevel(SimdLevel level);
// The kernels of the active level; null at the baseline.
const SimdKernels* ActiveSimdKernels();

// Kernel tables of each level (defined only where the level is built).
const SimdKernels* Sse41Kernels();
const SimdKernels* Avx2Kernels();

}  // namespace qz::isp
