// The vector kernels built for SSE4.1 (128-bit vectors, 8 quartets at a time).
#include "control/isp/isp_simd.h"

#if defined(QZ_ISP_SIMD_KERNELS)
#include <immintrin.h>

#include <cstdint>

#pragma GCC push_options
#pragma GCC target("sse4.1")

namespace qz::isp {
namespace {

// Wraps SSE4.1 intrinsics as the vector type the shared kernel bodies are written against, each
// member mapping one operation onto a 128-bit register.
struct V {
  using T = __m128i;
  static constexpr SimdLevel kLevel = SimdLevel::Sse41;
  // Eight 16-bit lanes per 128-bit register, so each kernel loop step covers 8 quartet columns.
  static constexpr int kLanes = 8;
  QZ_ISP_VEC static T Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  // Reads exactly 8 bytes from p and zero-extends each into its own 16-bit lane.
  QZ_ISP_VEC static T Widen(const uint8_t* p) { return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
  QZ_ISP_VEC static T Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  QZ_ISP_VEC static T Add(T a, T b) { return _mm_add_epi16(a, b); }
  QZ_ISP_VEC static T Sub(T a, T b) { return _mm_sub_epi16(a, b); }
  QZ_ISP_VEC static T And(T a, T b) { return _mm_and_si128(a, b); }
  QZ_ISP_VEC static T Or(T a, T b) { return _mm_or_si128(a, b); }
  template <int S>
  QZ_ISP_VEC static T Shr(T a) {
    return _mm_srli_epi16(a, S);
  }
  template <int S>
  QZ_ISP_VEC static T Shl(T a) {
    return _mm_slli_epi16(a, S);
  }
  template <int S>
  QZ_ISP_VEC static T Sra(T a) {
    return _mm_srai_epi16(a, S);
  }
  // Unsigned high half of each 16 x 16 product, which the kernels use to divide by multiplying
  // with a fixed factor.
  QZ_ISP_VEC static T MulHi(T a, T b) { return _mm_mulhi_epu16(a, b); }
  QZ_ISP_VEC static T MulHiS(T a, T b) { return _mm_mulhi_epi16(a, b); }
  QZ_ISP_VEC static T MulLo(T a, T b) { return _mm_mullo_epi16(a, b); }
  QZ_ISP_VEC static T Min(T a, T b) { return _mm_min_epu16(a, b); }
  QZ_ISP_VEC static T MinS16(T a, T b) { return _mm_min_epi16(a, b); }
  QZ_ISP_VEC static T MaxS16(T a, T b) { return _mm_max_epi16(a, b); }
  QZ_ISP_VEC static T Set32(int32_t v) { return _mm_set1_epi32(v); }
  QZ_ISP_VEC static T Add32(T a, T b) { return _mm_add_epi32(a, b); }
  template <int S>
  QZ_ISP_VEC static T Sra32(T a) {
    return _mm_srai_epi32(a, S);
  }
  // Multiplies signed 16-bit lanes and adds each adjacent pair of products into one 32-bit lane;
  // after UnpackLo16(a, b), a coefficient pair (ma, mb) gives a ma + b mb per lane.
  QZ_ISP_VEC static T Madd(T a, T b) { return _mm_madd_epi16(a, b); }
  QZ_ISP_VEC static T Sub32(T a, T b) { return _mm_sub_epi32(a, b); }
  QZ_ISP_VEC static T MulLo32(T a, T b) { return _mm_mullo_epi32(a, b); }
  // Multiplies only the low 32 bits of each 64-bit lane (lanes 0 and 2), keeping the full 64-bit
  // products.
  QZ_ISP_VEC static T MulEvenU32(T a, T b) { return _mm_mul_epu32(a, b); }
  QZ_ISP_VEC static T MinU32(T a, T b) { return _mm_min_epu32(a, b); }
  QZ_ISP_VEC static T MinS32(T a, T b) { return _mm_min_epi32(a, b); }
  QZ_ISP_VEC static T MaxS32(T a, T b) { return _mm_max_epi32(a, b); }
  template <int S>
  QZ_ISP_VEC static T Shr32(T a) {
    return _mm_srli_epi32(a, S);
  }
  template <int S>
  QZ_ISP_VEC static T Shr64(T a) {
    return _mm_srli_epi64(a, S);
  }
  // The even 32-bit lanes of a, the odd ones of b.
  QZ_ISP_VEC static T BlendOdd32(T a, T b) { return _mm_blend_epi16(a, b, 0xCC); }
  // Two vectors of 32-bit lanes as one of 16-bit lanes, in order, saturated.
  QZ_ISP_VEC static T PackS32InOrder(T a, T b) { return _mm_packs_epi32(a, b); }
  QZ_ISP_VEC static T UnpackLo16(T a, T b) { return _mm_unpacklo_epi16(a, b); }
  QZ_ISP_VEC static T UnpackHi16(T a, T b) { return _mm_unpackhi_epi16(a, b); }
  // Saturates each signed 32-bit lane to -32768 .. 32767, placing a's four lanes before b's.
  QZ_ISP_VEC static T PackS32(T a, T b) { return _mm_packs_epi32(a, b); }
  QZ_ISP_VEC static void Store(void* p, T v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  // Saturates each signed 16-bit lane to 0 .. 255, giving 16 bytes with a's eight before b's.
  QZ_ISP_VEC static void StoreBytes(uint8_t* p, T a, T b) { Store(p, _mm_packus_epi16(a, b)); }
  QZ_ISP_VEC static void StoreLanes(uint8_t* p, T a) {
    // Packs a with itself but stores only the low 8 bytes, so exactly kLanes bytes are written.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(a, a));
  }
  // Nothing to clear: this build uses only 128-bit registers.
  QZ_ISP_VEC static void Leave() {}
  QZ_ISP_VEC static void Interleave3(uint8_t* dst, T c0, T c1, T c2);
  QZ_ISP_VEC static void Interleave4(uint8_t* dst, T c0, T c1, T c2);
};

#include "control/isp/isp_simd_body.h"

// Chunk k takes from each channel the bytes chosen by kShuffle3.m[k][channel]; mask bytes of -128
// have the top bit set, so the shuffle writes zero there and the ORs combine the three. In chunk
// 0, bytes 0, 1 and 2 come from byte 0 of channels 0, 1 and 2, and byte 3 from channel 0's byte 1.
QZ_ISP_VEC void V::Interleave3(uint8_t* dst, T c0, T c1, T c2) {
  for (int k = 0; k < 3; ++k) {
    const T a = _mm_shuffle_epi8(c0, Load(kShuffle3.m[k][0]));
    const T b = _mm_shuffle_epi8(c1, Load(kShuffle3.m[k][1]));
    const T c = _mm_shuffle_epi8(c2, Load(kShuffle3.m[k][2]));
    Store(dst + 16 * k, _mm_or_si128(_mm_or_si128(a, b), c));
  }
}

// Pairs c0 with c1 and c2 with an all-ones byte, then joins the pairs, so pixel i becomes c0 c1 c2
// 255 at dst + 4 i, 64 bytes for 16 pixels.
QZ_ISP_VEC void V::Interleave4(uint8_t* dst, T c0, T c1, T c2) {
  const T ones = _mm_set1_epi8(-1);
  const T lo01 = _mm_unpacklo_epi8(c0, c1), hi01 = _mm_unpackhi_epi8(c0, c1);
  const T lo2a = _mm_unpacklo_epi8(c2, ones), hi2a = _mm_unpackhi_epi8(c2, ones);
  Store(dst, _mm_unpacklo_epi16(lo01, lo2a));
  Store(dst + 16, _mm_unpackhi_epi16(lo01, lo2a));
  Store(dst + 32, _mm_unpacklo_epi16(hi01, hi2a));
  Store(dst + 48, _mm_unpackhi_epi16(hi01, hi2a));
}

}  // namespace
}  // namespace qz::isp

#pragma GCC pop_options

// Hands out the kernel table that the included body built over this V.
const qz::isp::SimdKernels* qz::isp::Sse41Kernels() { return &kKernels; }

#endif
