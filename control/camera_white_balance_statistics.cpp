// CameraWhiteBalance: the white-dot statistics. Every 2 x 2 cell (Gr R / B Gb) of
// the area is turned into Y, U, V on the 8-bit scale; the cells whose chroma lies
// near the frame's reference chroma (one mean deviation further from grey than the
// mean) and whose brightness is neither too dark nor too bright are the white-dot
// candidates; the brightest tenth of them decides the gains that make them grey.
//
// The cells' Y, U, V are kept in the statistics buffer; the mean deviations come
// from histograms of U and V (the values are bounded), and the brightness threshold
// and the sums above it from per-Y counts and sums of the candidates, so the frame
// and the buffer are each read twice. Sums are 64-bit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/camera_white_balance.h"
#include "control/debug_trace.h"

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
constexpr int32_t kChromaOffset = 256;    // U and V lie within -157..156 on the 8-bit scale
constexpr int32_t kChromaBins = 512;

struct Cell {
  int32_t r, g, b;
};

inline uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

// The cell at frame row y (even), frame column x (even), on the 8-bit scale.
template <bool kTwelve>
inline Cell ReadCell(const uint8_t* row0, const uint8_t* row1, int64_t x) {
  if constexpr (kTwelve) {
    const uint32_t gr = Load16(row0 + 2 * x), r = Load16(row0 + 2 * x + 2);
    const uint32_t b = Load16(row1 + 2 * x), gb = Load16(row1 + 2 * x + 2);
    // A container holding more than 12 bits is capped at the 8-bit scale's top.
    return Cell{static_cast<int32_t>(std::min<uint32_t>(r >> 4, 255)),
                static_cast<int32_t>(std::min<uint32_t>((gr + gb) >> 5, 255)),
                static_cast<int32_t>(std::min<uint32_t>(b >> 4, 255))};
  } else {
    return Cell{row0[x + 1], (row0[x] + row1[x + 1]) >> 1, row1[x]};
  }
}

inline int32_t LumaOf(const Cell& c) { return (150 * c.g + 76 * c.r + 29 * c.b) >> 8; }
inline int32_t UOf(const Cell& c) { return (111 * c.b - 37 * c.r - 74 * c.g) >> 8; }
inline int32_t VOf(const Cell& c) { return (157 * c.r - 131 * c.g - 26 * c.b) >> 8; }

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// Mean absolute deviation from `mean` over the cells that deviate at all.
int64_t MeanDeviation(const uint64_t histogram[kChromaBins], int64_t mean) {
  uint64_t sum = 0, count = 0;
  for (int i = 0; i < kChromaBins; ++i) {
    if (histogram[i] == 0) continue;
    const int64_t deviation = std::llabs(static_cast<int64_t>(i - kChromaOffset) - mean);
    if (deviation == 0) continue;
    sum += histogram[i] * static_cast<uint64_t>(deviation);
    count += histogram[i];
  }
  return count == 0 ? 0 : static_cast<int64_t>(sum / count);
}

struct Pass1 {
  int64_t sumU = 0, sumV = 0;
  uint64_t uHistogram[kChromaBins] = {};
  uint64_t vHistogram[kChromaBins] = {};
};

template <bool kTwelve>
void FirstPass(const uint8_t* data, int64_t stride, int64_t left, int64_t top, int64_t cw, int64_t ch,
               int16_t* dots, Pass1* p) {
  int16_t* out = dots;
  for (int64_t i = 0; i < ch; ++i) {
    const uint8_t* row0 = data + (top + 2 * i) * stride;
    const uint8_t* row1 = row0 + stride;
    int64_t su = 0, sv = 0;
    for (int64_t j = 0; j < cw; ++j) {
      const Cell c = ReadCell<kTwelve>(row0, row1, left + 2 * j);
      const int32_t y = LumaOf(c), u = UOf(c), v = VOf(c);
      out[0] = static_cast<int16_t>(y);
      out[1] = static_cast<int16_t>(u);
      out[2] = static_cast<int16_t>(v);
      out += 3;
      su += u;
      sv += v;
      ++p->uHistogram[u + kChromaOffset];
      ++p->vHistogram[v + kChromaOffset];
    }
    p->sumU += su;
    p->sumV += sv;
  }
}

struct Pass2 {
  uint64_t count[256] = {};
  uint64_t sumR[256] = {}, sumG[256] = {}, sumB[256] = {};
};

template <bool kTwelve>
void SecondPass(const uint8_t* data, int64_t stride, int64_t left, int64_t top, int64_t cw, int64_t ch,
                const int16_t* dots, int32_t darkest, int32_t rU, int32_t rV, float limitU, float limitV, Pass2* p) {
  const int16_t* in = dots;
  for (int64_t i = 0; i < ch; ++i) {
    const uint8_t* row0 = data + (top + 2 * i) * stride;
    const uint8_t* row1 = row0 + stride;
    for (int64_t j = 0; j < cw; ++j, in += 3) {
      const int32_t y = in[0];
      if (y < darkest || y > kBrightest) continue;
      if (!(static_cast<float>(std::abs(in[1] - rU)) < limitU)) continue;
      if (!(static_cast<float>(std::abs(in[2] - rV)) < limitV)) continue;
      const Cell c = ReadCell<kTwelve>(row0, row1, left + 2 * j);
      ++p->count[y];
      p->sumR[y] += static_cast<uint64_t>(c.r);
      p->sumG[y] += static_cast<uint64_t>(c.g);
      p->sumB[y] += static_cast<uint64_t>(c.b);
    }
  }
}

uint16_t ClampGain(int64_t gain, int32_t lo, int32_t hi) {
  if (gain > hi) gain = hi;
  else if (gain < lo) gain = lo;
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

  const auto cells = static_cast<size_t>(n);
  if (mDotsCapacity < cells) {
    mDots.reset(new int16_t[3 * cells]);
    mDotsCapacity = cells;
  }

  // Pass 1: Y, U, V of every cell; chroma means and deviations.
  static thread_local Pass1 p1;
  p1 = Pass1{};
  if (twelve) {
    FirstPass<true>(data, stride, area.left, area.top, area.cellsWide, area.cellsHigh, mDots.get(), &p1);
  } else {
    FirstPass<false>(data, stride, area.left, area.top, area.cellsWide, area.cellsHigh, mDots.get(), &p1);
  }
  const int64_t meanU = p1.sumU / n, meanV = p1.sumV / n;
  const int64_t devU = MeanDeviation(p1.uHistogram, meanU);
  const int64_t devV = MeanDeviation(p1.vHistogram, meanV);
  const auto refU = static_cast<int32_t>(meanU + Sign(meanU) * devU);
  const auto refV = static_cast<int32_t>(meanV + Sign(meanV) * devV);
  const float limitU = std::max(3.0f, 1.5f * static_cast<float>(devU));
  const float limitV = std::max(3.0f, 1.5f * static_cast<float>(devV));

  // Pass 2: the candidates, counted and summed by their Y.
  static thread_local Pass2 p2;
  p2 = Pass2{};
  const int32_t darkest = area.window ? 0 : kFrameDarkest;
  if (twelve) {
    SecondPass<true>(data, stride, area.left, area.top, area.cellsWide, area.cellsHigh, mDots.get(), darkest, refU,
                     refV, limitU, limitV, &p2);
  } else {
    SecondPass<false>(data, stride, area.left, area.top, area.cellsWide, area.cellsHigh, mDots.get(), darkest,
                      refU, refV, limitU, limitV, &p2);
  }
  uint64_t candidates = 0;
  for (uint64_t c : p2.count) candidates += c;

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
    seen += p2.count[y];
    if (static_cast<double>(seen) > 0.1 * static_cast<double>(candidates)) {
      threshold = y;
      break;
    }
  }
  // Whole frame: Y at or above the threshold; window: strictly above it, unless no
  // cell lies above it (a window of one brightness), which then takes the threshold.
  const auto sumFrom = [&](int32_t from, uint64_t* k, uint64_t* r, uint64_t* g, uint64_t* b) {
    *k = *r = *g = *b = 0;
    for (int32_t y = std::max(from, 0); y < 256; ++y) {
      *k += p2.count[y];
      *r += p2.sumR[y];
      *g += p2.sumG[y];
      *b += p2.sumB[y];
    }
  };
  uint64_t k = 0, sumR = 0, sumG = 0, sumB = 0;
  sumFrom(area.window ? threshold + 1 : threshold, &k, &sumR, &sumG, &sumB);
  if (k == 0) sumFrom(threshold, &k, &sumR, &sumG, &sumB);
  const uint64_t avgR = std::max<uint64_t>(sumR / k, 1);
  const uint64_t avgG = std::max<uint64_t>(sumG / k, 1);
  const uint64_t avgB = std::max<uint64_t>(sumB / k, 1);
  const auto targetR = static_cast<uint16_t>(avgG * 100 / avgR);
  const auto targetB = static_cast<uint16_t>(avgG * 100 / avgB);

  std::lock_guard<std::mutex> lock(mLock);
  mPending.mGain[0] = ClampGain(targetR, mGainLimit[0], mGainLimit[1]);
  mPending.mGain[1] = 100;
  mPending.mGain[2] = ClampGain(targetB, mGainLimit[4], mGainLimit[5]);
  mStepPhase = 1;
  return CAMERA_STATUS_SUCCESS;
}
