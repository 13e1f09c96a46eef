/*
 * Detects once which vector instruction sets the processor runs and keeps a process-wide limit;
 * the active level is the lower of the two, and it picks the kernel table.
 */
#include "control/isp/isp_simd.h"

#include <atomic>

namespace qz::isp {

namespace {

SimdLevel Detect() {
#if defined(__x86_64__) && defined(__GNUC__) && defined(QZ_ISP_SIMD_KERNELS)
  __builtin_cpu_init();
  // AVX2 is tested first so the widest set wins.
  if (__builtin_cpu_supports("avx2")) return SimdLevel::Avx2;
  if (__builtin_cpu_supports("sse4.1")) return SimdLevel::Sse41;
#endif
  return SimdLevel::Baseline;
}

std::atomic<SimdLevel>& Limit() {
  // Starts at the highest level, so by default the detected level is active.
  static std::atomic<SimdLevel> limit{SimdLevel::Avx2};
  return limit;
}

}  // namespace

SimdLevel DetectedSimdLevel() {
  static const SimdLevel detected = Detect();
  return detected;
}

SimdLevel ActiveSimdLevel() {
  const SimdLevel limit = Limit().load(std::memory_order_relaxed);
  const SimdLevel detected = DetectedSimdLevel();
  // Compares by enum order: Baseline < Sse41 < Avx2.
  return limit < detected ? limit : detected;
}

SimdLevel LimitSimdLevel(SimdLevel level) {
  Limit().store(level, std::memory_order_relaxed);
  return ActiveSimdLevel();
}

const SimdKernels* ActiveSimdKernels() {
#if defined(QZ_ISP_SIMD_KERNELS)
  switch (ActiveSimdLevel()) {
    case SimdLevel::Avx2: return Avx2Kernels();
    case SimdLevel::Sse41: return Sse41Kernels();
    default: break;
  }
#endif
  // Null tells callers to run the plain loops.
  return nullptr;
}

}  // namespace qz::isp
