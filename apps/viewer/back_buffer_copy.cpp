#include "apps/viewer/back_buffer_copy.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QZCAM_HAVE_SSSE3_PATH 1
#endif

namespace qzcameraapp {
namespace {

// The rest of a row from pixel x on, without vector instructions.
void RowTail(const uint8_t* s, uint8_t* d, int x, int width) {
  s += 3 * static_cast<size_t>(x);
  d += 4 * static_cast<size_t>(x);
  for (; x < width; ++x, s += 3, d += 4) {
    const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
                           (static_cast<uint32_t>(s[2]) << 16);
    std::memcpy(d, &pixel, 4);
  }
}

#ifdef QZCAM_HAVE_SSSE3_PATH
// Four pixels per byte shuffle. A 16-byte load at pixel x reads up to pixel x + 5,
// so the loop stops six pixels before the end of the row.
__attribute__((target("ssse3"))) void RowSsse3(const uint8_t* s, uint8_t* d, int width) {
  const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 6 <= width; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * static_cast<size_t>(x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * static_cast<size_t>(x)),
                     _mm_or_si128(_mm_shuffle_epi8(in, shuffle), opaque));
  }
  RowTail(s, d, x, width);
}

bool HaveSsse3() {
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}
#endif

}  // namespace

void CopyBgrToXrgb(const uint8_t* bgr, int width, int height, uint8_t* dst, size_t dstStride) {
  const size_t srcStride = static_cast<size_t>(width) * 3;
#ifdef QZCAM_HAVE_SSSE3_PATH
  if (HaveSsse3()) {
    for (int y = 0; y < height; ++y) {
      RowSsse3(bgr + srcStride * static_cast<size_t>(y), dst + dstStride * static_cast<size_t>(y), width);
    }
    return;
  }
#endif
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = bgr + srcStride * static_cast<size_t>(y);
    uint8_t* d = dst + dstStride * static_cast<size_t>(y);
    int x = 0;
    // Four pixels from three little-endian words (B0 G0 R0 B1 | G1 R1 B2 G2 |
    // R2 B3 G3 R3) into four words with the fourth byte set.
    for (; x + 4 <= width; x += 4, s += 12, d += 16) {
      uint32_t a, b, c;
      std::memcpy(&a, s, 4);
      std::memcpy(&b, s + 4, 4);
      std::memcpy(&c, s + 8, 4);
      const uint32_t out[4] = {a | 0xFF000000u, (a >> 24) | (b << 8) | 0xFF000000u,
                               (b >> 16) | (c << 16) | 0xFF000000u, (c >> 8) | 0xFF000000u};
      std::memcpy(d, out, 16);
    }
    RowTail(bgr + srcStride * static_cast<size_t>(y), dst + dstStride * static_cast<size_t>(y), x, width);
  }
}

}  // namespace qzcameraapp
