// CameraExposure: the brightness measurements (average, centre-weighted and
// histogram metering) and the histogram analysis. Frames are Mono8, Mono12, Bayer
// GRBG8 or Bayer GRBG12 (12-bit samples in 16-bit little-endian words); Bayer rows
// alternate Gr R Gr R ... (even frame rows) and B Gb B Gb ... (odd frame rows), and
// a sample's channel is taken from its row and column in the frame, so windows may
// start on any column. Sums are 64-bit: a 20-megapixel frame of 12-bit samples
// overflows 32 bits.
#include <algorithm>
#include <cstring>

#include "camera/media_types.h"
#include "control/camera_exposure.h"

namespace {

enum class Kind { Mono8, Mono12, Bayer8, Bayer12 };

struct Frame {
  Kind kind;
  const uint8_t* data;
  int64_t width;
  int64_t height;
  bool Bayer() const { return kind == Kind::Bayer8 || kind == Kind::Bayer12; }
  bool TwelveBit() const { return kind == Kind::Mono12 || kind == Kind::Bayer12; }
  int64_t Stride() const { return width * (TwelveBit() ? 2 : 1); }
};

bool KindOf(uint32_t mediaType, Kind* kind) {
  switch (mediaType) {
    case CAMERA_MEDIA_TYPE_MONO8: *kind = Kind::Mono8; return true;
    case CAMERA_MEDIA_TYPE_MONO12: *kind = Kind::Mono12; return true;
    case CAMERA_MEDIA_TYPE_BAYGR8: *kind = Kind::Bayer8; return true;
    case CAMERA_MEDIA_TYPE_BAYGR12: *kind = Kind::Bayer12; return true;
    default: return false;
  }
}

// The frame as the metering reads it; false for an unknown type, no pixels, or data
// shorter than its geometry (a GigE frame can arrive short).
bool Describe(const FrameHead& head, const uint8_t* data, Frame* f) {
  if (data == nullptr || head.mWidth <= 0 || head.mHeight <= 0 || !KindOf(head.mMediaType, &f->kind)) return false;
  f->data = data;
  f->width = head.mWidth;
  f->height = head.mHeight;
  return head.mDataBytes >= 0 && f->Stride() * f->height <= head.mDataBytes;
}

inline uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

// A 12-bit sample on the 8-bit scale; a container holding more than 12 bits is capped.
inline uint32_t To8(uint32_t v12) { return std::min<uint32_t>(v12 >> 4, 255); }

// Sample x of a row, at its own depth.
template <bool kTwelve>
inline uint32_t Sample(const uint8_t* row, int64_t x) {
  if constexpr (kTwelve) {
    return Load16(row + 2 * x);
  } else {
    return row[x];
  }
}

struct BayerSums {
  uint64_t r = 0, g = 0, b = 0;
};

// Sums of R, G (both sites) and B over rows [y0, y1) and columns [x0, x1).
template <bool kTwelve>
BayerSums SumBayer(const Frame& f, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  BayerSums s;
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* row = f.data + y * f.Stride();
    uint64_t even = 0, odd = 0;
    int64_t x = x0;
    if (x & 1) odd += Sample<kTwelve>(row, x++);
    for (; x + 1 < x1; x += 2) {
      even += Sample<kTwelve>(row, x);
      odd += Sample<kTwelve>(row, x + 1);
    }
    if (x < x1) even += Sample<kTwelve>(row, x);
    if ((y & 1) == 0) {  // Gr R
      s.g += even;
      s.r += odd;
    } else {  // B Gb
      s.b += even;
      s.g += odd;
    }
  }
  return s;
}

template <bool kTwelve>
uint64_t SumMono(const Frame& f, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  uint64_t sum = 0;
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* row = f.data + y * f.Stride();
    for (int64_t x = x0; x < x1; ++x) sum += Sample<kTwelve>(row, x);
  }
  return sum;
}

uint8_t Cap255(uint64_t v) { return static_cast<uint8_t>(std::min<uint64_t>(v, 255)); }

// Histograms kept in two copies per channel, so that neighbouring equal samples of
// one channel do not wait on each other's counts.
struct Histograms {
  uint32_t bins[4][2][256];  // R, Gr, Gb, B (or one grey channel in [0])
  void Clear() { std::memset(bins, 0, sizeof(bins)); }
  void Merge(int channel, uint32_t out[256]) const {
    for (int v = 0; v < 256; ++v) out[v] = bins[channel][0][v] + bins[channel][1][v];
  }
};

enum Channel { kR = 0, kGr = 1, kGb = 2, kB = 3 };

// One Bayer row of the histogram area: even columns go to `evenChannel`, odd ones to
// `oddChannel`, by their own level (the white-balance gains are applied to the
// finished histograms: scaling every sample of a level is moving its bin).
template <bool kTwelve>
void HistogramRow(const uint8_t* row, int64_t x0, int64_t x1, Histograms* h, int evenChannel, int oddChannel) {
  uint32_t* e0 = h->bins[evenChannel][0];
  uint32_t* e1 = h->bins[evenChannel][1];
  uint32_t* o0 = h->bins[oddChannel][0];
  uint32_t* o1 = h->bins[oddChannel][1];
  const auto value = [row](int64_t x) -> uint32_t {
    if constexpr (kTwelve) {
      return To8(Load16(row + 2 * x));
    } else {
      return row[x];
    }
  };
  int64_t x = x0;
  if (x < x1 && (x & 1)) ++o0[value(x++)];
  for (; x + 3 < x1; x += 4) {
    ++e0[value(x)];
    ++o0[value(x + 1)];
    ++e1[value(x + 2)];
    ++o1[value(x + 3)];
  }
  for (; x < x1; ++x) {
    if (x & 1) {
      ++o0[value(x)];
    } else {
      ++e0[value(x)];
    }
  }
}

template <bool kTwelve>
void HistogramMono(const Frame& f, int64_t x0, int64_t x1, int64_t y0, int64_t y1, Histograms* h) {
  uint32_t* a = h->bins[0][0];
  uint32_t* b = h->bins[0][1];
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* row = f.data + y * f.Stride();
    int64_t x = x0;
    for (; x + 1 < x1; x += 2) {
      if constexpr (kTwelve) {
        ++a[To8(Load16(row + 2 * x))];
        ++b[To8(Load16(row + 2 * x + 2))];
      } else {
        ++a[row[x]];
        ++b[row[x + 1]];
      }
    }
    if (x < x1) {
      if constexpr (kTwelve) {
        ++a[To8(Load16(row + 2 * x))];
      } else {
        ++a[row[x]];
      }
    }
  }
}

// The histogram of the samples scaled by gain / 100 (capped at 255; gain 100 leaves
// them as they are), from the histogram of the samples themselves.
void ApplyGain(int32_t gain, uint32_t bins[256]) {
  if (gain == 100) return;
  uint32_t scaled[256] = {};
  for (int v = 0; v < 256; ++v) {
    const int64_t level = std::clamp<int64_t>(static_cast<int64_t>(v) * gain / 100, 0, 255);
    scaled[level] += bins[v];
  }
  std::memcpy(bins, scaled, sizeof(scaled));
}

}  // namespace

bool CameraExposure::CE_MeasureAverage(const FrameHead& head, const uint8_t* data, uint8_t* brightness) {
  Kind kind;
  if (!KindOf(head.mMediaType, &kind)) {
    // Other media types measure 0.
    *brightness = 0;
    std::memset(mChannelMean, 0, sizeof(mChannelMean));
    return true;
  }
  Frame f{};
  if (!Describe(head, data, &f)) return false;
  const uint64_t n = static_cast<uint64_t>(f.width) * static_cast<uint64_t>(f.height);
  if (f.Bayer()) {
    const BayerSums s = f.TwelveBit() ? SumBayer<true>(f, 0, f.width, 0, f.height)
                                      : SumBayer<false>(f, 0, f.width, 0, f.height);
    const uint64_t r = 4 * s.r / n, g = 2 * s.g / n, b = 4 * s.b / n;
    const unsigned shift = f.TwelveBit() ? 12 : 8;
    *brightness = Cap255((76 * r + 150 * g + 29 * b) >> shift);
    const unsigned scale = f.TwelveBit() ? 16 : 1;
    const uint8_t mr = Cap255(r / scale), mg = Cap255(g / scale), mb = Cap255(b / scale);
    const uint8_t means[5] = {mr, mg, mg, mg, mb};
    std::memcpy(mChannelMean, means, sizeof(means));
    return true;
  }
  const uint64_t sum = f.TwelveBit() ? SumMono<true>(f, 0, f.width, 0, f.height)
                                     : SumMono<false>(f, 0, f.width, 0, f.height);
  *brightness = Cap255(f.TwelveBit() ? (sum / n) >> 4 : sum / n);
  std::memset(mChannelMean, 0, sizeof(mChannelMean));
  return true;
}

bool CameraExposure::CE_MeasureCenterWeighted(const FrameHead& head, const uint8_t* data, uint8_t* brightness) {
  static constexpr uint64_t kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  if (data == nullptr) return false;
  Kind kind;
  if (!KindOf(head.mMediaType, &kind)) {
    *brightness = 0;
    return true;
  }
  Frame f{};
  if (!Describe(head, data, &f)) return false;
  uint64_t total = 0;
  if (f.Bayer()) {
    if (f.width < 6 || f.height < 6) return false;
    const int64_t qw = f.width / 2, qh = f.height / 2;
    const int64_t cw = qw / 3, ch = qh / 3;
    const int64_t c0 = (qw % 3) / 2, r0 = (qh % 3) / 2;
    const uint64_t quartets = static_cast<uint64_t>(cw) * static_cast<uint64_t>(ch);
    const unsigned shift = f.TwelveBit() ? 12 : 8;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const int64_t x0 = 2 * (c0 + j * cw), y0 = 2 * (r0 + i * ch);
        const BayerSums s = f.TwelveBit() ? SumBayer<true>(f, x0, x0 + 2 * cw, y0, y0 + 2 * ch)
                                          : SumBayer<false>(f, x0, x0 + 2 * cw, y0, y0 + 2 * ch);
        const uint64_t g = s.g / (2 * quartets), r = s.r / quartets, b = s.b / quartets;
        total += kWeights[i][j] * ((150 * g + 76 * r + 29 * b) >> shift);
      }
    }
  } else {
    if (f.width < 3 || f.height < 3) return false;
    const int64_t cw = f.width / 3, ch = f.height / 3;
    const int64_t c0 = (f.width % 3) / 2, r0 = (f.height % 3) / 2;
    const uint64_t pixels = static_cast<uint64_t>(cw) * static_cast<uint64_t>(ch);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const int64_t x0 = c0 + j * cw, y0 = r0 + i * ch;
        const uint64_t sum = f.TwelveBit() ? SumMono<true>(f, x0, x0 + cw, y0, y0 + ch)
                                           : SumMono<false>(f, x0, x0 + cw, y0, y0 + ch);
        const uint64_t mean = sum / pixels;
        total += kWeights[i][j] * (f.TwelveBit() ? mean >> 4 : mean);
      }
    }
  }
  *brightness = total > 4095 ? 255 : static_cast<uint8_t>(total >> 4);
  return true;
}

bool CameraExposure::CE_MeasureFrameHistogram(const FrameHead& head, const uint8_t* data, uint8_t* brightness) {
  const int32_t area[4] = {0, 0, head.mWidth, head.mHeight};
  return MeasureHistogram(head, data, area, head.mWidth, head.mHeight, brightness);
}

bool CameraExposure::CE_MeasureWindowHistogram(const FrameHead& head, const uint8_t* data, uint8_t* brightness) {
  const int32_t* w = mActive.mWindow;
  // Clipped to the frame on all four sides; a window that leaves nothing of the
  // frame meters the whole frame.
  const int64_t left = std::max<int32_t>(w[0], 0), top = std::max<int32_t>(w[1], 0);
  const int64_t right = std::min<int64_t>(int64_t{w[0]} + w[2], head.mWidth);
  const int64_t bottom = std::min<int64_t>(int64_t{w[1]} + w[3], head.mHeight);
  int32_t area[4] = {0, 0, head.mWidth, head.mHeight};
  if (left < head.mWidth && top < head.mHeight && right > left && bottom > top) {
    area[0] = static_cast<int32_t>(left);
    area[1] = static_cast<int32_t>(top);
    area[2] = static_cast<int32_t>(right - left);
    area[3] = static_cast<int32_t>(bottom - top);
  }
  // The sample count is that of the window as set, even where it was clipped.
  return MeasureHistogram(head, data, area, w[2], w[3], brightness);
}

bool CameraExposure::MeasureHistogram(const FrameHead& head, const uint8_t* data, const int32_t area[4],
                                      int64_t sampleWidth, int64_t sampleHeight, uint8_t* brightness) {
  Frame f{};
  if (!Describe(head, data, &f)) return false;
  const int64_t x0 = area[0], y0 = area[1], x1 = x0 + area[2], y1 = y0 + area[3];
  if (x0 < 0 || y0 < 0 || x1 > f.width || y1 > f.height || x1 <= x0 || y1 <= y0) return false;
  if (sampleWidth <= 0 || sampleHeight <= 0) return false;
  static thread_local Histograms h;
  h.Clear();
  if (!f.Bayer()) {
    const uint64_t samples = static_cast<uint64_t>(sampleWidth) * static_cast<uint64_t>(sampleHeight);
    if (f.TwelveBit()) {
      HistogramMono<true>(f, x0, x1, y0, y1, &h);
    } else {
      HistogramMono<false>(f, x0, x1, y0, y1, &h);
    }
    uint32_t merged[256];
    h.Merge(0, merged);
    const uint8_t v = CE_AnalyzeHistogram(samples, merged);
    *brightness = v;
    std::memset(mChannelMean, v, sizeof(mChannelMean));
    return true;
  }
  // A window one quartet thin or less has no samples per channel: nothing to measure.
  const uint64_t samples = static_cast<uint64_t>(sampleWidth / 2) * static_cast<uint64_t>(sampleHeight / 2);
  if (samples == 0) return false;
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* row = f.data + y * f.Stride();
    const bool grRow = (y & 1) == 0;
    const int even = grRow ? kGr : kB, odd = grRow ? kR : kGb;
    if (f.TwelveBit()) {
      HistogramRow<true>(row, x0, x1, &h, even, odd);
    } else {
      HistogramRow<false>(row, x0, x1, &h, even, odd);
    }
  }
  // Each sample counts at its level times its channel's gain: R, G (both sites), B.
  const int32_t gains[4] = {mWbGain[0], mWbGain[1], mWbGain[1], mWbGain[2]};
  uint8_t result[4];
  for (int c = 0; c < 4; ++c) {
    uint32_t merged[256];
    h.Merge(c, merged);
    ApplyGain(gains[c], merged);
    result[c] = CE_AnalyzeHistogram(samples, merged);
  }
  const uint32_t r = result[kR], gr = result[kGr], gb = result[kGb], b = result[kB];
  const uint32_t g = (gr + gb) >> 1;
  *brightness = Cap255((150 * g + 29 * b + 76 * r) >> 8);
  const uint8_t means[5] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(gr),
                            static_cast<uint8_t>(gb), static_cast<uint8_t>(b)};
  std::memcpy(mChannelMean, means, sizeof(means));
  return true;
}

uint8_t CameraExposure::CE_AnalyzeHistogram(uint64_t samples, const uint32_t histogram[256]) {
  constexpr int kCoarse = 86;
  constexpr int kLastScanned = 84;
  constexpr int kMaxSegments = 3;
  if (samples == 0 || histogram == nullptr) return 0;
  // Coarse bin 0 holds levels 0..3, bin k levels 3k - 2..3k.
  uint64_t coarse[kCoarse];
  coarse[0] = uint64_t{histogram[0]} + histogram[1] + histogram[2] + histogram[3];
  for (int k = 1; k < kCoarse; ++k) {
    coarse[k] = uint64_t{histogram[3 * k - 2]} + histogram[3 * k - 1] + histogram[3 * k];
  }
  const uint64_t populatedAbove = samples / 200;
  const uint64_t keepAbove = samples / 20;

  struct Segment {
    int start, end;
  };
  Segment kept[kMaxSegments];
  int keptCount = 0;
  const auto keep = [&](int start, int end) {
    // A fourth or later segment replaces the third.
    kept[keptCount < kMaxSegments ? keptCount++ : kMaxSegments - 1] = Segment{start, end};
  };

  bool open = false;
  int start = 0, runStart = 0, run = 0;
  uint64_t populatedSum = 0;
  for (int k = 0; k <= kLastScanned; ++k) {
    const bool populated = coarse[k] > populatedAbove;
    if (!open) {
      if (populated) {
        open = true;
        start = k;
        populatedSum = coarse[k];
        run = 0;
      }
      continue;
    }
    if (populated) {
      populatedSum += coarse[k];
      run = 0;
      continue;
    }
    if (run++ == 0) runStart = k;
    if (run == 4) {
      // Four sparse bins in a row end the segment at the first of them.
      if (populatedSum > keepAbove) keep(start, runStart);
      open = false;
      run = 0;
    }
  }
  if (open) {
    keep(start, kCoarse - 1);
  } else if (coarse[kCoarse - 1] > populatedAbove) {
    // The top bin is not scanned: a segment there alone (a saturated frame) would
    // otherwise measure 0 and drive the exposure further up.
    keep(kCoarse - 1, kCoarse - 1);
  }

  uint64_t total = 0;
  for (int i = 0; i < keptCount; ++i) {
    uint64_t count = 0, weighted = 0;
    for (int k = kept[i].start; k <= kept[i].end; ++k) {
      count += coarse[k];
      weighted += coarse[k] * static_cast<uint64_t>(3 * k + 1);
    }
    if (count == 0) continue;
    const auto mean = static_cast<uint64_t>(static_cast<double>(weighted) / static_cast<double>(count));
    const uint64_t share = count * 100 / samples;
    total += mean * share;
  }
  return Cap255(total / 100);
}
