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


// One cell on the 8-bit scale: R, G = (Gr + Gb) / 2 and B, at even frame column x.
// 12-bit samples are brought to 8 bits, a container holding more than 12 bits capped
// at 255.
template <bool kTwelve>
inline __attribute__((always_inline)) void ReadCell(const uint8_t* row0, const uint8_t* row1, int64_t x,
                                                    int32_t* r, int32_t* g, int32_t* b) {
  if constexpr (kTwelve) {
    const auto load = [](const uint8_t* p) { return static_cast<int32_t>(p[0] | p[1] << 8); };
    const int32_t gr = load(row0 + 2 * x), red = load(row0 + 2 * x + 2);
    const int32_t blue = load(row1 + 2 * x), gb = load(row1 + 2 * x + 2);
    *r = std::min(red >> 4, 255);
    *g = std::min((gr + gb) >> 5, 255);
    *b = std::min(blue >> 4, 255);
  } else {
    *r = row0[x + 1];
    *g = (row0[x] + row1[x + 1]) >> 1;
    *b = row1[x];
  }
}

// Y, U, V of one row of cells into the planes; the row's chroma sums.
template <bool kTwelve>
inline __attribute__((always_inline)) void LumaChromaRowBody(const uint8_t* __restrict row0,
                                                             const uint8_t* __restrict row1, int64_t left,
                                                             int64_t cells, uint8_t* __restrict y,
                                                             int8_t* __restrict u, int16_t* __restrict v,
                                                             int64_t* sumU, int64_t* sumV) {
  int32_t su = 0, sv = 0;  // a row's sums fit 32 bits (|U|, |V| < 160 per cell)
  for (int64_t j = 0; j < cells; ++j) {
    int32_t r, g, b;
    ReadCell<kTwelve>(row0, row1, left + 2 * j, &r, &g, &b);
    const int32_t cu = (111 * b - 37 * r - 74 * g) >> 8;
    const int32_t cv = (157 * r - 131 * g - 26 * b) >> 8;
    y[j] = static_cast<uint8_t>((150 * g + 76 * r + 29 * b) >> 8);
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
inline __attribute__((always_inline)) void DeviationRowBody(const T* c, int64_t cells, int32_t mean, uint64_t* sum,
                                                            uint64_t* count) {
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
inline __attribute__((always_inline)) void CandidateRowBody(const uint8_t* __restrict y, const int8_t* __restrict u,
                                                            const int16_t* __restrict v, int64_t cells,
                                                            const Candidates& c, uint8_t* __restrict out) {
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
template <bool kTwelve>
inline __attribute__((always_inline)) void SumRowBody(const uint8_t* __restrict row0,
                                                      const uint8_t* __restrict row1, int64_t left,
                                                      const uint8_t* __restrict flags,
                                                      const uint8_t* __restrict y, int64_t cells, int32_t threshold,
                                                      Sums* atOrAbove, Sums* at) {
  uint32_t n1 = 0, n2 = 0;
  uint64_t r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
  for (int64_t j = 0; j < cells; ++j) {
    int32_t r, g, b;
    ReadCell<kTwelve>(row0, row1, left + 2 * j, &r, &g, &b);
    const uint32_t above = flags[j] & static_cast<uint32_t>(y[j] >= threshold);
    const uint32_t equal = flags[j] & static_cast<uint32_t>(y[j] == threshold);
    n1 += above;
    r1 += above * static_cast<uint32_t>(r);
    g1 += above * static_cast<uint32_t>(g);
    b1 += above * static_cast<uint32_t>(b);
    n2 += equal;
    r2 += equal * static_cast<uint32_t>(r);
    g2 += equal * static_cast<uint32_t>(g);
    b2 += equal * static_cast<uint32_t>(b);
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
  void (*lumaChroma8)(const uint8_t*, const uint8_t*, int64_t, int64_t, uint8_t*, int8_t*, int16_t*, int64_t*,
                      int64_t*);
  void (*lumaChroma12)(const uint8_t*, const uint8_t*, int64_t, int64_t, uint8_t*, int8_t*, int16_t*, int64_t*,
                       int64_t*);
  void (*deviationU)(const int8_t*, int64_t, int32_t, uint64_t*, uint64_t*);
  void (*deviationV)(const int16_t*, int64_t, int32_t, uint64_t*, uint64_t*);
  void (*candidate)(const uint8_t*, const int8_t*, const int16_t*, int64_t, const Candidates&, uint8_t*);
  void (*sum8)(const uint8_t*, const uint8_t*, int64_t, const uint8_t*, const uint8_t*, int64_t, int32_t, Sums*,
               Sums*);
  void (*sum12)(const uint8_t*, const uint8_t*, int64_t, const uint8_t*, const uint8_t*, int64_t, int32_t, Sums*,
                Sums*);
};

#define QZ_WB_ROW_LOOPS(NAME, ATTRIBUTES)                                                                          \
  ATTRIBUTES void NAME##LumaChroma8(const uint8_t* a, const uint8_t* b, int64_t l, int64_t n, uint8_t* y,        \
                                    int8_t* u, int16_t* v, int64_t* su, int64_t* sv) {                            \
    LumaChromaRowBody<false>(a, b, l, n, y, u, v, su, sv);                                                         \
  }                                                                                                                \
  ATTRIBUTES void NAME##LumaChroma12(const uint8_t* a, const uint8_t* b, int64_t l, int64_t n, uint8_t* y,       \
                                     int8_t* u, int16_t* v, int64_t* su, int64_t* sv) {                           \
    LumaChromaRowBody<true>(a, b, l, n, y, u, v, su, sv);                                                          \
  }                                                                                                                \
  ATTRIBUTES void NAME##DeviationU(const int8_t* c, int64_t n, int32_t m, uint64_t* s, uint64_t* k) {            \
    DeviationRowBody(c, n, m, s, k);                                                                               \
  }                                                                                                                \
  ATTRIBUTES void NAME##DeviationV(const int16_t* c, int64_t n, int32_t m, uint64_t* s, uint64_t* k) {           \
    DeviationRowBody(c, n, m, s, k);                                                                               \
  }                                                                                                                \
  ATTRIBUTES void NAME##Candidate(const uint8_t* y, const int8_t* u, const int16_t* v, int64_t n,                 \
                                  const Candidates& c, uint8_t* out) {                                             \
    CandidateRowBody(y, u, v, n, c, out);                                                                          \
  }                                                                                                                \
  ATTRIBUTES void NAME##Sum8(const uint8_t* a, const uint8_t* b, int64_t l, const uint8_t* f, const uint8_t* y,  \
                             int64_t n, int32_t t, Sums* s, Sums* e) {                                             \
    SumRowBody<false>(a, b, l, f, y, n, t, s, e);                                                                  \
  }                                                                                                                \
  ATTRIBUTES void NAME##Sum12(const uint8_t* a, const uint8_t* b, int64_t l, const uint8_t* f, const uint8_t* y, \
                              int64_t n, int32_t t, Sums* s, Sums* e) {                                            \
    SumRowBody<true>(a, b, l, f, y, n, t, s, e);                                                                   \
  }                                                                                                                \
  constexpr RowLoops k##NAME##RowLoops = {NAME##LumaChroma8, NAME##LumaChroma12, NAME##DeviationU,               \
                                          NAME##DeviationV,  NAME##Candidate,    NAME##Sum8,                       \
                                          NAME##Sum12};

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
  // Left and top raised to an even column and row, the window keeping its size from
  // there (so an odd start loses no cells), then clipped to the frame on all four
  // sides; a window that leaves nothing of the frame means the whole frame.
  int64_t left = w[0], top = w[1];
  left += left & 1;
  top += top & 1;
  const int64_t right = std::min<int64_t>(left + w[2], head.mWidth);
  const int64_t bottom = std::min<int64_t>(top + w[3], head.mHeight);
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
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
  // of candidate flags.
  const auto cells = static_cast<size_t>(n);
  const auto rowCells = static_cast<size_t>(area.cellsWide);
  if (mDotsCapacity < cells || mRowCapacity < rowCells) {
    mDotsCapacity = std::max(mDotsCapacity, cells);
    mRowCapacity = std::max(mRowCapacity, rowCells);
    mDots.reset(new uint8_t[4 * mDotsCapacity + mRowCapacity]);
  }
  uint8_t* planeY = mDots.get();
  auto* planeU = reinterpret_cast<int8_t*>(planeY + mDotsCapacity);
  auto* planeV = reinterpret_cast<int16_t*>(planeY + 2 * mDotsCapacity);
  uint8_t* rowFlags = planeY + 4 * mDotsCapacity;
  const int64_t cw = area.cellsWide, ch = area.cellsHigh;
  const RowLoops& loops = ActiveRowLoops();
  const auto rowOf = [&](int64_t i) { return data + (area.top + 2 * i) * stride; };

  // Pass 1: Y, U, V of every cell, and the chroma means.
  int64_t sumU = 0, sumV = 0;
  const auto lumaChroma = twelve ? loops.lumaChroma12 : loops.lumaChroma8;
  for (int64_t i = 0; i < ch; ++i) {
    lumaChroma(rowOf(i), rowOf(i) + stride, area.left, cw, planeY + i * cw, planeU + i * cw, planeV + i * cw, &sumU,
               &sumV);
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
  const auto sum = twelve ? loops.sum12 : loops.sum8;
  for (int64_t i = 0; i < ch; ++i) {
    const uint8_t* y = planeY + i * cw;
    loops.candidate(y, planeU + i * cw, planeV + i * cw, cw, rule, rowFlags);
    sum(rowOf(i), rowOf(i) + stride, area.left, rowFlags, y, cw, threshold, &atOrAbove, &at);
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
