// The vector kernels built for AVX2 (256-bit vectors, 16 quartets at a time). The byte
// shuffles and unpacks of AVX2 work within each 128-bit half, so the interleaving runs
// per half (pixels 0-15 and 16-31) and the halves are put in order when stored.
#include "control/isp/isp_simd.h"

#if defined(QZ_ISP_SIMD_KERNELS)
#include <immintrin.h>

#include <cstdint>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace qz::isp {
namespace {

struct V {
  using T = __m256i;
  static constexpr SimdLevel kLevel = SimdLevel::Avx2;
  static constexpr int kLanes = 16;
  QZ_ISP_VEC static T Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  QZ_ISP_VEC static T Widen(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  QZ_ISP_VEC static T Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  QZ_ISP_VEC static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
  QZ_ISP_VEC static T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
  QZ_ISP_VEC static T And(T a, T b) { return _mm256_and_si256(a, b); }
  QZ_ISP_VEC static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  template <int S>
  QZ_ISP_VEC static T Shr(T a) {
    return _mm256_srli_epi16(a, S);
  }
  template <int S>
  QZ_ISP_VEC static T Shl(T a) {
    return _mm256_slli_epi16(a, S);
  }
  template <int S>
  QZ_ISP_VEC static T Sra(T a) {
    return _mm256_srai_epi16(a, S);
  }
  QZ_ISP_VEC static T MulHi(T a, T b) { return _mm256_mulhi_epu16(a, b); }
  QZ_ISP_VEC static T MulHiS(T a, T b) { return _mm256_mulhi_epi16(a, b); }
  QZ_ISP_VEC static T MulLo(T a, T b) { return _mm256_mullo_epi16(a, b); }
  QZ_ISP_VEC static T Min(T a, T b) { return _mm256_min_epu16(a, b); }
  QZ_ISP_VEC static T MinS16(T a, T b) { return _mm256_min_epi16(a, b); }
  QZ_ISP_VEC static T MaxS16(T a, T b) { return _mm256_max_epi16(a, b); }
  QZ_ISP_VEC static T Set32(int32_t v) { return _mm256_set1_epi32(v); }
  QZ_ISP_VEC static T Add32(T a, T b) { return _mm256_add_epi32(a, b); }
  template <int S>
  QZ_ISP_VEC static T Sra32(T a) {
    return _mm256_srai_epi32(a, S);
  }
  QZ_ISP_VEC static T Madd(T a, T b) { return _mm256_madd_epi16(a, b); }
  QZ_ISP_VEC static T Sub32(T a, T b) { return _mm256_sub_epi32(a, b); }
  QZ_ISP_VEC static T MulLo32(T a, T b) { return _mm256_mullo_epi32(a, b); }
  QZ_ISP_VEC static T MulEvenU32(T a, T b) { return _mm256_mul_epu32(a, b); }
  QZ_ISP_VEC static T MinU32(T a, T b) { return _mm256_min_epu32(a, b); }
  QZ_ISP_VEC static T MinS32(T a, T b) { return _mm256_min_epi32(a, b); }
  QZ_ISP_VEC static T MaxS32(T a, T b) { return _mm256_max_epi32(a, b); }
  template <int S>
  QZ_ISP_VEC static T Shr32(T a) {
    return _mm256_srli_epi32(a, S);
  }
  template <int S>
  QZ_ISP_VEC static T Shr64(T a) {
    return _mm256_srli_epi64(a, S);
  }
  QZ_ISP_VEC static T BlendOdd32(T a, T b) { return _mm256_blend_epi32(a, b, 0xAA); }
  // packs works per half: put the 64-bit quarters back in order.
  QZ_ISP_VEC static T PackS32InOrder(T a, T b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
  // Unpacking and packing both work per 128-bit half, so a pack undoes its unpacks.
  QZ_ISP_VEC static T UnpackLo16(T a, T b) { return _mm256_unpacklo_epi16(a, b); }
  QZ_ISP_VEC static T UnpackHi16(T a, T b) { return _mm256_unpackhi_epi16(a, b); }
  QZ_ISP_VEC static T PackS32(T a, T b) { return _mm256_packs_epi32(a, b); }
  QZ_ISP_VEC static void Store(void* p, T v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  // packus works per half: put the 64-bit quarters back in order.
  QZ_ISP_VEC static void StoreBytes(uint8_t* p, T a, T b) {
    Store(p, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }
  // packus(a, a) holds lanes 0-7 in quarters 0 and 1, lanes 8-15 in 2 and 3.
  QZ_ISP_VEC static void StoreLanes(uint8_t* p, T a) {
    const T packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, a), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
  }
  // Clears the upper halves of the vector registers before a kernel returns.
  QZ_ISP_VEC static void Leave() { _mm256_zeroupper(); }
  QZ_ISP_VEC static void Interleave3(uint8_t* dst, T c0, T c1, T c2);
  QZ_ISP_VEC static void Interleave4(uint8_t* dst, T c0, T c1, T c2);
};

#include "control/isp/isp_simd_body.h"

QZ_ISP_VEC void V::Interleave3(uint8_t* dst, T c0, T c1, T c2) {
  T o[3];
  for (int k = 0; k < 3; ++k) {
    const T a = _mm256_shuffle_epi8(c0, Load(kShuffle3.m[k][0]));
    const T b = _mm256_shuffle_epi8(c1, Load(kShuffle3.m[k][1]));
    const T c = _mm256_shuffle_epi8(c2, Load(kShuffle3.m[k][2]));
    o[k] = _mm256_or_si256(_mm256_or_si256(a, b), c);
  }
  // o[k] holds chunk k of pixels 0-15 in its low half and of pixels 16-31 in its high.
  Store(dst, _mm256_permute2x128_si256(o[0], o[1], 0x20));
  Store(dst + 32, _mm256_permute2x128_si256(o[2], o[0], 0x30));
  Store(dst + 64, _mm256_permute2x128_si256(o[1], o[2], 0x31));
}

QZ_ISP_VEC void V::Interleave4(uint8_t* dst, T c0, T c1, T c2) {
  const T ones = _mm256_set1_epi8(-1);
  const T lo01 = _mm256_unpacklo_epi8(c0, c1), hi01 = _mm256_unpackhi_epi8(c0, c1);
  const T lo2a = _mm256_unpacklo_epi8(c2, ones), hi2a = _mm256_unpackhi_epi8(c2, ones);
  // Pixels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27, 12-15 | 28-31.
  const T p0 = _mm256_unpacklo_epi16(lo01, lo2a), p1 = _mm256_unpackhi_epi16(lo01, lo2a);
  const T p2 = _mm256_unpacklo_epi16(hi01, hi2a), p3 = _mm256_unpackhi_epi16(hi01, hi2a);
  Store(dst, _mm256_permute2x128_si256(p0, p1, 0x20));
  Store(dst + 32, _mm256_permute2x128_si256(p2, p3, 0x20));
  Store(dst + 64, _mm256_permute2x128_si256(p0, p1, 0x31));
  Store(dst + 96, _mm256_permute2x128_si256(p2, p3, 0x31));
}

}  // namespace
}  // namespace qz::isp

#pragma GCC pop_options

const qz::isp::SimdKernels* qz::isp::Avx2Kernels() { return &kKernels; }

#endif
