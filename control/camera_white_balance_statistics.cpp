// CameraWhiteBalance: the white-dot statistics. Every 2 x 2 cell (Gr R / B Gb) of
// the area is turned into Y, U, V on the 8-bit scale; the cells whose chroma lies
// near the frame's reference chroma (one mean deviation further from grey than the
// mean) and whose brightness is neither too dark nor too bright are the white-dot
// candidates; the brightest tenth of them decides the gains that make them grey.
//
// The cells' Y, U and V are kept in the statistics buffer as three planes (Y and U
// fit 8 bits, V needs 16: on the 8-bit scale Y lies in 0..254, U in -111..110, V in
// -157..156). The work is done in passes whose inner loops are plain arithmetic over
// a row, which the compiler turns into vector code: the planes and the chroma sums;
// the mean deviations; the candidates' brightness histogram (the only per-cell count);
// the sums of the brightest candidates. Sums are 64-bit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/camera_white_balance.h"
#include "control/debug_trace.h"
#include "control/isp/isp_simd.h"

// The area the statistics read: cells x cells, starting at an even frame column and
// row; `window` selects the window's rules for candidates and the threshold.
struct CameraWhiteBalance::Area {
  int64_t left = 0, top = 0;
  int64_t cellsWide = 0, cellsHigh = 0;
  bool window = false;
};

namespace {

constexpr int32_t kFrameDarkest = 21;     // whole-frame candidates: 21 <= Y <= 199
constexpr int32_t kBrightest = 199;       // candidates: Y < 200
constexpr int32_t kThresholdStart = 200;  // the brightness threshold is sought from here down


inline int32_t Sample(const uint8_t* row, int64_t x, bool twelve) {
  if (!twelve) return row[x];
  return static_cast<int32_t>(static_cast<uint32_t>(row[2 * x]) | static_cast<uint32_t>(row[2 * x + 1]) << 8);
}

// One row of cells on the 8-bit scale: R, G = (Gr + Gb) / 2 and B. 12-bit samples
// are brought to 8 bits, a container holding more than 12 bits capped at 255.
template <bool kTwelve>
inline __attribute__((always_inline)) void CellRowBody(const uint8_t* __restrict row0, const uint8_t* __restrict row1, int64_t left, int64_t cells,
             int32_t* __restrict r, int32_t* __restrict g, int32_t* __restrict b) {
  for (int64_t j = 0; j < cells; ++j) {
    const int64_t x = left + 2 * j;
    const int32_t gr = Sample(row0, x, kTwelve), red = Sample(row0, x + 1, kTwelve);
    const int32_t blue = Sample(row1, x, kTwelve), gb = Sample(row1, x + 1, kTwelve);
    if constexpr (kTwelve) {
      r[j] = std::min(red >> 4, 255);
      g[j] = std::min((gr + gb) >> 5, 255);
      b[j] = std::min(blue >> 4, 255);
    } else {
      r[j] = red;
      g[j] = (gr + gb) >> 1;
      b[j] = blue;
    }
  }
}

// Y, U, V of one row of cells into the planes; the row's chroma sums.
inline __attribute__((always_inline)) void LumaChromaRowBody(const int32_t* __restrict r, const int32_t* __restrict g, const int32_t* __restrict b,
                   int64_t cells, uint8_t* __restrict y, int8_t* __restrict u, int16_t* __restrict v, int64_t* sumU,
                   int64_t* sumV) {
  int32_t su = 0, sv = 0;  // a row's sums fit 32 bits (|U|, |V| < 160 per cell)
  for (int64_t j = 0; j < cells; ++j) {
    const int32_t cu = (111 * b[j] - 37 * r[j] - 74 * g[j]) >> 8;
    const int32_t cv = (157 * r[j] - 131 * g[j] - 26 * b[j]) >> 8;
    y[j] = static_cast<uint8_t>((150 * g[j] + 76 * r[j] + 29 * b[j]) >> 8);
    u[j] = static_cast<int8_t>(cu);
    v[j] = static_cast<int16_t>(cv);
    su += cu;
    sv += cv;
  }
  *sumU += su;
  *sumV += sv;
}

// Sum of |c - mean| over the cells where it is not 0, and their number.
template <typename T>
inline __attribute__((always_inline)) void DeviationRowBody(const T* c, int64_t cells, int32_t mean, uint64_t* sum, uint64_t* count) {
  uint32_t s = 0, n = 0;  // a row's sums fit 32 bits
  for (int64_t j = 0; j < cells; ++j) {
    const int32_t d = std::abs(static_cast<int32_t>(c[j]) - mean);
    s += static_cast<uint32_t>(d);
    n += d != 0 ? 1u : 0u;
  }
  *sum += s;
  *count += n;
}

struct Candidates {
  int32_t darkest, refU, refV, limitU, limitV;
};

// 1 for a white-dot candidate, else 0, for one row of cells.
inline __attribute__((always_inline)) void CandidateRowBody(const uint8_t* __restrict y, const int8_t* __restrict u, const int16_t* __restrict v,
                  int64_t cells, const Candidates& c, uint8_t* __restrict out) {
  // The rule in locals: the flags written are bytes, which could otherwise alias it.
  const int32_t darkest = c.darkest, refU = c.refU, refV = c.refV, limitU = c.limitU, limitV = c.limitV;
  const auto span = static_cast<uint32_t>(kBrightest - darkest);
  for (int64_t j = 0; j < cells; ++j) {
    const bool bright = static_cast<uint32_t>(y[j] - darkest) <= span;
    const bool nearU = std::abs(u[j] - refU) <= limitU;
    const bool nearV = std::abs(v[j] - refV) <= limitV;
    out[j] = static_cast<uint8_t>(bright & nearU & nearV);
  }
}

struct Sums {
  uint64_t count = 0, r = 0, g = 0, b = 0;
};

// The sums of one row's candidates at or above the threshold, and of those at it.
inline __attribute__((always_inline)) void SumRowBody(const uint8_t* __restrict flags, const uint8_t* __restrict y, const int32_t* __restrict r,
                        const int32_t* __restrict g, const int32_t* __restrict b, int64_t cells, int32_t threshold,
                        Sums* atOrAbove, Sums* at) {
  uint32_t n1 = 0, n2 = 0;
  uint64_t r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
  for (int64_t j = 0; j < cells; ++j) {
    const uint32_t above = flags[j] & static_cast<uint32_t>(y[j] >= threshold);
    const uint32_t equal = flags[j] & static_cast<uint32_t>(y[j] == threshold);
    n1 += above;
    r1 += above * static_cast<uint32_t>(r[j]);
    g1 += above * static_cast<uint32_t>(g[j]);
    b1 += above * static_cast<uint32_t>(b[j]);
    n2 += equal;
    r2 += equal * static_cast<uint32_t>(r[j]);
    g2 += equal * static_cast<uint32_t>(g[j]);
    b2 += equal * static_cast<uint32_t>(b[j]);
  }
  atOrAbove->count += n1;
  atOrAbove->r += r1;
  atOrAbove->g += g1;
  atOrAbove->b += b1;
  at->count += n2;
  at->r += r2;
  at->g += g2;
  at->b += b2;
}

// The row loops, built twice: for the baseline instruction set and for AVX2 (the
// bodies above are inlined into each, so the compiler vectorises them for that width).
// The variant is chosen at run time from what the processor offers, within the limit
// the image processing's vector level sets.
struct RowLoops {
  void (*cell8)(const uint8_t*, const uint8_t*, int64_t, int64_t, int32_t*, int32_t*, int32_t*);
  void (*cell12)(const uint8_t*, const uint8_t*, int64_t, int64_t, int32_t*, int32_t*, int32_t*);
  void (*lumaChroma)(const int32_t*, const int32_t*, const int32_t*, int64_t, uint8_t*, int8_t*, int16_t*, int64_t*,
                     int64_t*);
  void (*deviationU)(const int8_t*, int64_t, int32_t, uint64_t*, uint64_t*);
  void (*deviationV)(const int16_t*, int64_t, int32_t, uint64_t*, uint64_t*);
  void (*candidate)(const uint8_t*, const int8_t*, const int16_t*, int64_t, const Candidates&, uint8_t*);
  void (*sum)(const uint8_t*, const uint8_t*, const int32_t*, const int32_t*, const int32_t*, int64_t, int32_t, Sums*,
              Sums*);
};

#define QZ_WB_ROW_LOOPS(NAME, ATTRIBUTES)                                                                           \
  ATTRIBUTES void NAME##Cell8(const uint8_t* a, const uint8_t* b, int64_t l, int64_t n, int32_t* r, int32_t* g,  \
                              int32_t* bl) {                                                                        \
    CellRowBody<false>(a, b, l, n, r, g, bl);                                                                       \
  }                                                                                                                 \
  ATTRIBUTES void NAME##Cell12(const uint8_t* a, const uint8_t* b, int64_t l, int64_t n, int32_t* r, int32_t* g, \
                               int32_t* bl) {                                                                       \
    CellRowBody<true>(a, b, l, n, r, g, bl);                                                                        \
  }                                                                                                                 \
  ATTRIBUTES void NAME##LumaChroma(const int32_t* r, const int32_t* g, const int32_t* b, int64_t n, uint8_t* y,  \
                                   int8_t* u, int16_t* v, int64_t* su, int64_t* sv) {                              \
    LumaChromaRowBody(r, g, b, n, y, u, v, su, sv);                                                                 \
  }                                                                                                                 \
  ATTRIBUTES void NAME##DeviationU(const int8_t* c, int64_t n, int32_t m, uint64_t* s, uint64_t* k) {             \
    DeviationRowBody(c, n, m, s, k);                                                                                \
  }                                                                                                                 \
  ATTRIBUTES void NAME##DeviationV(const int16_t* c, int64_t n, int32_t m, uint64_t* s, uint64_t* k) {            \
    DeviationRowBody(c, n, m, s, k);                                                                                \
  }                                                                                                                 \
  ATTRIBUTES void NAME##Candidate(const uint8_t* y, const int8_t* u, const int16_t* v, int64_t n,                  \
                                  const Candidates& c, uint8_t* out) {                                              \
    CandidateRowBody(y, u, v, n, c, out);                                                                           \
  }                                                                                                                 \
  ATTRIBUTES void NAME##Sum(const uint8_t* f, const uint8_t* y, const int32_t* r, const int32_t* g, const int32_t* b, \
                            int64_t n, int32_t t, Sums* a, Sums* e) {                                               \
    SumRowBody(f, y, r, g, b, n, t, a, e);                                                                          \
  }                                                                                                                 \
  constexpr RowLoops k##NAME##RowLoops = {NAME##Cell8,      NAME##Cell12,    NAME##LumaChroma, NAME##DeviationU,   \
                                          NAME##DeviationV, NAME##Candidate, NAME##Sum};

QZ_WB_ROW_LOOPS(Baseline, )
#if defined(__x86_64__) && defined(__GNUC__)
QZ_WB_ROW_LOOPS(Avx2, __attribute__((target("avx2"))))
#endif
#undef QZ_WB_ROW_LOOPS

const RowLoops& ActiveRowLoops() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (qz::isp::ActiveSimdLevel() == qz::isp::SimdLevel::Avx2) return kAvx2RowLoops;
#endif
  return kBaselineRowLoops;
}

// |d| < limit for a whole |d| and the single-precision limit max(3, 1.5 x deviation):
// |d| <= the largest whole number below the limit.
int32_t WholeLimit(uint64_t deviation) {
  const float limit = std::max(3.0f, 1.5f * static_cast<float>(deviation));
  return static_cast<int32_t>(std::ceil(limit)) - 1;
}

int64_t Sign(int64_t v) { return (v > 0) - (v < 0); }

uint16_t ClampGain(int64_t gain, int32_t lo, int32_t hi) {
  if (gain > hi) {
    gain = hi;
  } else if (gain < lo) {
    gain = lo;
  }
  return static_cast<uint16_t>(gain);
}

}  // namespace

int CameraWhiteBalance::CWB_MeasureFrame(const uint8_t* data, const FrameHead& head) {
  Area area;
  area.cellsWide = head.mWidth > 0 ? head.mWidth / 2 : 0;
  area.cellsHigh = head.mHeight > 0 ? head.mHeight / 2 : 0;
  return Measure(data, head, area);
}

int CameraWhiteBalance::CWB_MeasureWindow(const uint8_t* data, const FrameHead& head) {
  const int32_t* w = mActive.mWindow;
  // Left and top on an even column and row, the window clipped to the frame on all
  // four sides; a window that leaves nothing of the frame means the whole frame.
  int64_t left = std::max<int64_t>(w[0], 0), top = std::max<int64_t>(w[1], 0);
  left += left & 1;
  top += top & 1;
  const int64_t right = std::min<int64_t>(int64_t{w[0]} + w[2], head.mWidth);
  const int64_t bottom = std::min<int64_t>(int64_t{w[1]} + w[3], head.mHeight);
  Area area;
  area.window = true;
  if (right - left >= 2 && bottom - top >= 2) {
    area.left = left;
    area.top = top;
    area.cellsWide = (right - left) / 2;
    area.cellsHigh = (bottom - top) / 2;
  } else {
    area.cellsWide = head.mWidth > 0 ? head.mWidth / 2 : 0;
    area.cellsHigh = head.mHeight > 0 ? head.mHeight / 2 : 0;
  }
  return Measure(data, head, area);
}

int CameraWhiteBalance::Measure(const uint8_t* data, const FrameHead& head, const Area& area) {
  const bool twelve = head.mMediaType == CAMERA_MEDIA_TYPE_BAYGR12;
  if (head.mMediaType != CAMERA_MEDIA_TYPE_BAYGR8 && !twelve) return CAMERA_STATUS_UNSUPPORTED;
  if (data == nullptr || head.mWidth <= 0 || head.mHeight <= 0) return CAMERA_STATUS_BAD_ARGUMENT;
  const int64_t stride = int64_t{head.mWidth} * (twelve ? 2 : 1);
  // The data must hold the frame its head describes (a GigE frame can arrive short).
  if (head.mDataBytes < 0 || stride * head.mHeight > head.mDataBytes) return CAMERA_STATUS_BAD_ARGUMENT;
  const int64_t n = area.cellsWide * area.cellsHigh;
  if (n <= 0) return CAMERA_STATUS_BAD_ARGUMENT;  // no cells: the targets stay

  // The buffer: Y (1 byte), U (1 byte), V (2 bytes) planes of every cell, then one row
  // of R, G, B (4 bytes each) and of candidate flags.
  const auto cells = static_cast<size_t>(n);
  const auto rowCells = static_cast<size_t>(area.cellsWide);
  if (mDotsCapacity < cells || mRowCapacity < rowCells) {
    mDotsCapacity = std::max(mDotsCapacity, cells);
    mRowCapacity = std::max(mRowCapacity, rowCells);
    mDots.reset(new uint8_t[4 * mDotsCapacity + 13 * mRowCapacity]);
  }
  uint8_t* planeY = mDots.get();
  auto* planeU = reinterpret_cast<int8_t*>(planeY + mDotsCapacity);
  auto* planeV = reinterpret_cast<int16_t*>(planeY + 2 * mDotsCapacity);
  auto* rowR = reinterpret_cast<int32_t*>(planeY + 4 * mDotsCapacity);
  int32_t* rowG = rowR + mRowCapacity;
  int32_t* rowB = rowG + mRowCapacity;
  uint8_t* rowFlags = reinterpret_cast<uint8_t*>(rowB + mRowCapacity);
  const int64_t cw = area.cellsWide, ch = area.cellsHigh;
  const RowLoops& loops = ActiveRowLoops();
  const auto rowOf = [&](int64_t i) { return data + (area.top + 2 * i) * stride; };
  const auto cellRow = [&](int64_t i) {
    if (twelve) {
      loops.cell12(rowOf(i), rowOf(i) + stride, area.left, cw, rowR, rowG, rowB);
    } else {
      loops.cell8(rowOf(i), rowOf(i) + stride, area.left, cw, rowR, rowG, rowB);
    }
  };

  // Pass 1: Y, U, V of every cell, and the chroma means.
  int64_t sumU = 0, sumV = 0;
  for (int64_t i = 0; i < ch; ++i) {
    cellRow(i);
    loops.lumaChroma(rowR, rowG, rowB, cw, planeY + i * cw, planeU + i * cw, planeV + i * cw, &sumU, &sumV);
  }
  const int64_t meanU = sumU / n, meanV = sumV / n;  // towards zero

  // Pass 2: the mean deviations from them (over the cells that deviate at all).
  uint64_t devSumU = 0, devCountU = 0, devSumV = 0, devCountV = 0;
  for (int64_t i = 0; i < ch; ++i) {
    loops.deviationU(planeU + i * cw, cw, static_cast<int32_t>(meanU), &devSumU, &devCountU);
    loops.deviationV(planeV + i * cw, cw, static_cast<int32_t>(meanV), &devSumV, &devCountV);
  }
  const uint64_t devU = devCountU == 0 ? 0 : devSumU / devCountU;
  const uint64_t devV = devCountV == 0 ? 0 : devSumV / devCountV;

  // Pass 3: the candidates' brightness histogram (two copies, alternating by cell).
  Candidates rule;
  rule.darkest = area.window ? 0 : kFrameDarkest;
  rule.refU = static_cast<int32_t>(meanU + Sign(meanU) * static_cast<int64_t>(devU));
  rule.refV = static_cast<int32_t>(meanV + Sign(meanV) * static_cast<int64_t>(devV));
  rule.limitU = WholeLimit(devU);
  rule.limitV = WholeLimit(devV);
  // Cells that are no candidate count in the upper half (bin Y + 256), so the count
  // needs no branch on the pixels.
  uint32_t histogram[2][512] = {};
  for (int64_t i = 0; i < ch; ++i) {
    const uint8_t* y = planeY + i * cw;
    loops.candidate(y, planeU + i * cw, planeV + i * cw, cw, rule, rowFlags);
    uint32_t* even = histogram[0];
    uint32_t* odd = histogram[1];
    int64_t j = 0;
    for (; j + 1 < cw; j += 2) {
      ++even[y[j] | (rowFlags[j] ^ 1u) << 8];
      ++odd[y[j + 1] | (rowFlags[j + 1] ^ 1u) << 8];
    }
    if (j < cw) ++even[y[j] | (rowFlags[j] ^ 1u) << 8];
  }
  uint64_t byY[256];
  uint64_t candidates = 0;
  for (int y = 0; y < 256; ++y) {
    byY[y] = uint64_t{histogram[0][y]} + histogram[1][y];
    candidates += byY[y];
  }

  if (candidates <= static_cast<uint64_t>(n / 20)) {
    std::lock_guard<std::mutex> lock(mLock);
    std::memcpy(mPending.mGain, mPrevGain, sizeof(mPrevGain));
    mStepPhase = 1;
    DebugTraceA("===NONE WhiteDot====   Dr:%d,Db:%d,rate:%d\n", static_cast<int>(devU), static_cast<int>(devV),
                static_cast<int>(candidates * 100 / static_cast<uint64_t>(n)));
    return kWhiteBalanceNoWhiteDot;
  }

  // The brightness threshold: the brightest tenth of the candidates.
  int32_t threshold = 0;
  uint64_t seen = 0;
  for (int32_t y = kThresholdStart; y >= 0; --y) {
    seen += byY[y];
    if (static_cast<double>(seen) > 0.1 * static_cast<double>(candidates)) {
      threshold = y;
      break;
    }
  }

  // Pass 4: the sums of the candidates at or above the threshold, and of those at it
  // (the window takes those strictly above, unless there are none: a window of one
  // brightness then takes the threshold too).
  Sums atOrAbove, at;
  for (int64_t i = 0; i < ch; ++i) {
    const uint8_t* y = planeY + i * cw;
    loops.candidate(y, planeU + i * cw, planeV + i * cw, cw, rule, rowFlags);
    cellRow(i);
    loops.sum(rowFlags, y, rowR, rowG, rowB, cw, threshold, &atOrAbove, &at);
  }
  Sums chosen = atOrAbove;
  if (area.window && atOrAbove.count > at.count) {
    chosen = Sums{atOrAbove.count - at.count, atOrAbove.r - at.r, atOrAbove.g - at.g, atOrAbove.b - at.b};
  }
  const uint64_t k = chosen.count;  // at least the cells at the threshold: not 0
  const uint64_t avgR = std::max<uint64_t>(chosen.r / k, 1);
  const uint64_t avgG = std::max<uint64_t>(chosen.g / k, 1);
  const uint64_t avgB = std::max<uint64_t>(chosen.b / k, 1);
  const auto targetR = static_cast<uint16_t>(avgG * 100 / avgR);
  const auto targetB = static_cast<uint16_t>(avgG * 100 / avgB);

  std::lock_guard<std::mutex> lock(mLock);
  mPending.mGain[0] = ClampGain(targetR, mGainLimit[0], mGainLimit[1]);
  mPending.mGain[1] = 100;
  mPending.mGain[2] = ClampGain(targetB, mGainLimit[4], mGainLimit[5]);
  mStepPhase = 1;
  return CAMERA_STATUS_SUCCESS;
}
