/*
 * Turns frame counts into rates: a meter that samples a running counter over periods of at least a
 * second, and the choice of the rate an AVI file is written with.
 */
#include "apps/measurement/video/frame_rate.h"

#include <cmath>

namespace quantora {

float RateOf(uint64_t frames, uint64_t elapsedMs) {
  if (elapsedMs == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(frames) * 1000.0 / static_cast<double>(elapsedMs));
}

bool CFrameRateMeter::Sample(uint64_t nowMs, uint64_t counter, float* rate) {
  // A clock that went backwards restarts the period, just as the first reading does.
  if (!mStarted || nowMs < mTickMs) {
    mStarted = true;
    mTickMs = nowMs;
    mCounter = counter;
    return false;
  }
  const uint64_t elapsed = nowMs - mTickMs;
  if (elapsed < kRatePeriodMs) return false;
  // A counter below the last reading started again from zero within the period.
  const uint64_t frames = counter >= mCounter ? counter - mCounter : counter;
  *rate = RateOf(frames, elapsed);
  mTickMs = nowMs;
  mCounter = counter;
  return true;
}

int AviFrameRate(double measured, double nominal) {
  auto usable = [](double v) { return std::isfinite(v) && v >= 1.0 && v < 1e6; };
  // Rates are truncated, so 29.97 is written as 29; NaN, infinity, values below 1 and values of a
  // million or more are skipped.
  if (usable(measured)) return static_cast<int>(measured);
  if (usable(nominal)) return static_cast<int>(nominal);
  return 1;
}

}  // namespace quantora
