#pragma once
// Inner kernels shared by the converters: the per-quartet colour pipeline, the hot-pixel
// rule over a row, and the range limits that keep the integer arithmetic exact.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Marks the few loops that carry a frame's pixels: on x86-64 they are built twice, for
// AVX2 and for the baseline, and the loader picks one. Not under ThreadSanitizer, whose
// runtime is not ready yet when the loader makes that choice.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define QZ_ISP_HOT __attribute__((target_clones("avx2", "default")))
#else
#define QZ_ISP_HOT
#endif
// The rows a loop reads and the rows it writes never overlap: lets the compiler
// vectorise without run-time alias checks.
#if defined(__GNUC__) && !defined(__clang__)
#define QZ_ISP_NO_ALIAS _Pragma("GCC ivdep")
#else
#define QZ_ISP_NO_ALIAS
#endif

namespace qz::isp {

// Limits that keep every intermediate of the integer pipeline inside 32 bits. Gains
// beyond 327x, matrix coefficients beyond 256x and samples beyond 16 bits saturate
// the output long before they are reached.
constexpr int32_t kMaxGain = 32767;
constexpr int32_t kMaxMatrixCoefficient = 65536;
constexpr int32_t kMaxSample = 65535;
// Sharpening strengths beyond this saturate every sample that differs from its mean.
constexpr int32_t kMaxSharpStrength = 409700;

inline int32_t ClampGain(int32_t g) { return std::clamp(g, 0, kMaxGain); }

// Brightness compensation for the gains: above 100 when they average below 1.0.
inline int32_t BrightnessCompensation(int32_t gainR, int32_t gainG, int32_t gainB) {
  const double weighted = 76.0 * gainR + 150.0 * gainG + 29.0 * gainB - 25500.0;
  const double t = static_cast<double>(static_cast<int64_t>(weighted * 100.0 / 25500.0));
  const double c = 100.0 - t;
  return static_cast<int32_t>(std::clamp(c, -1.0e6, 1.0e6));
}

// Colour pipeline on one quartet at a sample scale whose largest value is Cap: gains,
// colour matrix (256 = 1.0), brightness compensation, clamp. The matrix and gains must
// be inside the limits above; samples in 0..kMaxSample.
template <int32_t Cap>
inline void PipelineQuartet(int32_t& r, int32_t& gr, int32_t& gb, int32_t& b, const int32_t* m, int32_t gainR,
                            int32_t gainG, int32_t gainB, int32_t comp) {
  const int32_t R = std::min(gainR * r / 100, Cap);
  int32_t Gr = gainG * gr / 100;
  int32_t Gb = gainG * gb / 100;
  const int32_t B = std::min(gainB * b / 100, Cap);
  const int32_t Gm = std::min((Gr + Gb) >> 1, Cap);
  Gr = std::min(Gr, Cap);
  Gb = std::min(Gb, Cap);
  int32_t r2 = (m[0] * R + m[1] * Gm + m[2] * B) >> 8;
  int32_t gr2 = (m[3] * R + m[4] * Gr + m[5] * B) >> 8;
  int32_t gb2 = (m[3] * R + m[4] * Gb + m[5] * B) >> 8;
  int32_t b2 = (m[6] * R + m[7] * Gm + m[8] * B) >> 8;
  if (comp > 100) {
    r2 = r2 * comp / 100;
    gr2 = gr2 * comp / 100;
    gb2 = gb2 * comp / 100;
    b2 = b2 * comp / 100;
  }
  r = std::clamp(r2, 0, Cap);
  gr = std::clamp(gr2, 0, Cap);
  gb = std::clamp(gb2, 0, Cap);
  b = std::clamp(b2, 0, Cap);
}

// The hot-pixel rule along one row, in place and in reading order: a sample of at least
// 30 that exceeds each of its four neighbours (d samples left and right, the rows up
// and down) by 30 or more becomes min(max(left, right), max(up, down)). Samples
// x0..x1-1 are examined; their neighbours must exist.
template <typename T>
inline void RepairHotRow(T* row, const T* up, const T* down, int x0, int x1, int d) {
  constexpr int kChunk = 64;
  for (int c = x0; c < x1; c += kChunk) {
    const int e = std::min(c + kChunk, x1);
    // The candidates: every test but the one against the left neighbour, the only
    // neighbour that may already be repaired when the sample's turn comes. A sample
    // and its right neighbour are not repaired before that turn, so these tests give
    // then what they give now, and a sample that fails one is never repaired; the
    // candidates alone are then looked at in reading order, against the left
    // neighbour as it is by then.
    // (v >= 30 and v - m >= 30 is v >= m + 30, m being at least 0; lanes twice the
    // sample's width hold m + 30.)
    using Wide = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;
    uint8_t candidate[kChunk + 8] = {};
    uint8_t any = 0;
    for (int x = c; x < e; ++x) {
      const Wide v = row[x];
      const Wide m = std::max<Wide>(std::max<Wide>(row[x + d], up[x]), down[x]);
      const uint8_t hot = static_cast<Wide>(m + 30) <= v ? 1 : 0;
      candidate[x - c] = hot;
      any |= hot;
    }
    if (!any) continue;
    for (int i = 0; i < e - c; ++i) {
      if ((i & 7) == 0) {
        uint64_t eight;
        std::memcpy(&eight, candidate + i, sizeof(eight));
        if (eight == 0) {
          i += 7;
          continue;
        }
      }
      if (!candidate[i]) continue;
      const int x = c + i;
      const int32_t v = row[x];
      const int32_t l = row[x - d];
      if (v - l >= 30) {
        const int32_t r = row[x + d], u = up[x], dn = down[x];
        row[x] = static_cast<T>(std::min(std::max(l, r), std::max(u, dn)));
      }
    }
  }
}

}  // namespace qz::isp
