// CameraExposure: settings, the frame step, the decision and the exposure step.
#include "control/camera_exposure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Flicker periods in microseconds, the same unit as line time × lines: half a mains cycle at 50 Hz
// and at 60 Hz. Exposures kept to whole multiples of these avoid banding.
constexpr double kFlickerPeriod50Hz = 10000.0;
constexpr double kFlickerPeriod60Hz = 8333.0;
// The ceiling on exposure in microseconds when no range maximum is in force. CE_SetMaxExposure can
// replace it.
constexpr double kDefaultMaxExposure = 200000.0;
constexpr int32_t kDeadBand = 10;       // brightness within this of the target is left alone
constexpr double kRatioCap = 2.0;       // one correction at most triples or removes the value
constexpr uint32_t kUnitGain = 1000;    // gain 1.0 in thousandths

// Conversions that cannot leave their type's range: not a number gives 0.
int32_t ToI32(double v) {
  // v == v is false only for NaN. Values outside the int32 range saturate at its ends.
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
uint32_t ToU32(double v) {
  // Negative values and NaN both fail v > 0.0 and give 0.
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}
int64_t ToI64(double v) {
  if (!(v == v)) return 0;
  // Clamped at ±9.0e18, which is just inside the int64 range of about ±9.22e18.
  if (v >= 9.0e18) return static_cast<int64_t>(9.0e18);
  if (v <= -9.0e18) return static_cast<int64_t>(-9.0e18);
  return static_cast<int64_t>(v);
}

// Frequency 2 selects 60 Hz; every other value selects 50 Hz.
double FlickerPeriodOf(int32_t frequency) { return frequency == 2 ? kFlickerPeriod60Hz : kFlickerPeriod50Hz; }

}  // namespace

// Loads sensor limits and the stored image settings into both the active and the pending set, so
// no change is pending afterwards.
void CameraExposure::CE_Init(const SensorCapability& sensor, const ImageSettingBlock& settings) {
  std::lock_guard<std::mutex> lock(mLock);
  mTargetMin = sensor.mAeTargetMin;
  mTargetMax = sensor.mAeTargetMax;
  mSensorGainMin = sensor.mGainMin;
  mSensorGainMax = sensor.mGainMax;

  ExposureSettings s;
  s.mAeOn = settings.mAeOn;
  s.mAeTarget = static_cast<uint16_t>(settings.mAeTarget);
  s.mUseFullRange = settings.mExposureRangeFlag;
  s.mRangeMin = settings.mAeExposureMin;
  s.mRangeMax = settings.mAeExposureMax;
  s.mAntiFlicker = settings.mAntiFlicker;
  s.mFlickerFreq = static_cast<uint8_t>(settings.mMainsFrequency);
  s.mWindow[0] = settings.mAeWindow.mLeft;
  s.mWindow[1] = settings.mAeWindow.mTop;
  s.mWindow[2] = settings.mAeWindow.mWidth;
  s.mWindow[3] = settings.mAeWindow.mHeight;
  s.mWindowOn = (settings.mAeWindow.mWidth > 0 && settings.mAeWindow.mHeight > 0) ? 1 : 0;
  s.mWindowChanged = 0;
  s.mGainMin = sensor.mGainMin;
  s.mGainMax = sensor.mGainMax;
  s.mMaxExposure = kDefaultMaxExposure;
  // The period is derived before the frequency is normalised. This gives the same result, because
  // FlickerPeriodOf already maps every value except 2 to 50 Hz.
  if (s.mAntiFlicker == 1) mFlickerPeriod = FlickerPeriodOf(s.mFlickerFreq);
  if (s.mFlickerFreq != 1 && s.mFlickerFreq != 2) s.mFlickerFreq = 1;

  mActive = s;
  mPending = s;
  mChangeCode = AE_CHANGE_NONE;
  mHistoryCount = 0;
  mBrightness = 128;
  mWbGain[0] = mWbGain[1] = mWbGain[2] = 100;
  // Starting the counter at the interval makes the first frame pass the c < interval test, so it
  // is measured at once.
  mFrameCounter = mInterval.load();
}

// This setter and the ones below write only mPending and a change code. CE_ApplyPendingSettings
// copies every pending field at the next frame, whatever the code names, so several calls between
// frames all take effect.
int CameraExposure::CE_SetAeState(int32_t on) {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mAeOn = on;
  mChangeCode = AE_CHANGE_STATE;
  return 0;
}

int CameraExposure::CE_CameraSetAeTarget(int32_t target) {
  std::lock_guard<std::mutex> lock(mLock);
  // The target is clamped to the sensor's AE target range before it is stored.
  if (target > mTargetMax) {
    target = mTargetMax;
  } else if (target < mTargetMin) {
    target = mTargetMin;
  }
  mPending.mAeTarget = static_cast<uint16_t>(target);
  mChangeCode = AE_CHANGE_TARGET;
  return 0;
}

int CameraExposure::CE_CameraSetAeWindow(int32_t left, int32_t top, int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mWindow[0] = left;
  mPending.mWindow[1] = top;
  // The width is rounded down to even, so 101 becomes 100. A requested width of 1 becomes 0 and
  // switches the window off.
  mPending.mWindow[2] = width & ~1;
  mPending.mWindow[3] = height;
  mPending.mWindowOn = (mPending.mWindow[2] > 0 && height > 0) ? 1 : 0;
  mPending.mWindowChanged = 1;
  mChangeCode = AE_CHANGE_WINDOW;
  return 0;
}

int CameraExposure::CE_SetAntiFlicker(int32_t on) {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mAntiFlicker = on;
  mChangeCode = AE_CHANGE_ANTI_FLICKER;
  return 0;
}

int CameraExposure::CE_SetFlickerFrequency(int32_t frequency) {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mFlickerFreq = static_cast<uint8_t>(frequency);
  mChangeCode = AE_CHANGE_FLICKER_FREQUENCY;
  return 0;
}

int CameraExposure::CE_SetMaxExposure(double microseconds) {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mMaxExposure = microseconds;
  mChangeCode = AE_CHANGE_MAX_EXPOSURE;
  return 0;
}

int CameraExposure::CE_CameraSetAeAnalogGainRange(int32_t min, int32_t max) {
  std::lock_guard<std::mutex> lock(mLock);
  // A maximum beyond the sensor's is brought down to it, else a minimum below the
  // sensor's raised to it.
  if (max > mSensorGainMax) {
    max = mSensorGainMax;
  } else if (min < mSensorGainMin) {
    min = mSensorGainMin;
  }
  mPending.mGainMin = min;
  mPending.mGainMax = max;
  mChangeCode = AE_CHANGE_GAIN_RANGE;
  return 0;
}

int CameraExposure::CE_CameraSetAeExposureRange(double min, double max) {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mRangeMin = min;
  mPending.mRangeMax = max;
  mChangeCode = AE_CHANGE_EXPOSURE_RANGE;
  return 0;
}

// Sets the counter to the interval so the next processed frame is measured.
void CameraExposure::CE_RestartMetering() {
  std::lock_guard<std::mutex> lock(mLock);
  mFrameCounter = mInterval.load();
}

void CameraExposure::CE_ApplyPendingSettings() {
  std::lock_guard<std::mutex> lock(mLock);
  // Nothing is applied while no change code is set. A change to mPending made without a code waits
  // for the next coded change.
  if (mChangeCode == AE_CHANGE_NONE) return;
  if (mPending.mAeOn != mActive.mAeOn) {
    mActive.mAeOn = mPending.mAeOn;
    // Switching AE on or off restarts the frame counter, so the next frame is measured.
    mFrameCounter = mInterval.load();
  }
  mActive.mAeTarget = mPending.mAeTarget;
  if (mPending.mWindowChanged == 1) {
    mActive.mWindowOn = mPending.mWindowOn;
    // The coordinates are copied only when the window is on; switching it off keeps the old ones
    // in mActive.
    if (mActive.mWindowOn == 1) std::memcpy(mActive.mWindow, mPending.mWindow, sizeof(mActive.mWindow));
    mPending.mWindowChanged = 0;
  }
  // This tests mActive.mAeOn as it was just updated above, so AE and anti-flicker can be switched
  // on in the same batch.
  if (mPending.mAntiFlicker != mActive.mAntiFlicker) {
    if (mActive.mAeOn != 0) {
      mActive.mAntiFlicker = mPending.mAntiFlicker;
      if (mActive.mAntiFlicker == 1) mFlickerPeriod = FlickerPeriodOf(mActive.mFlickerFreq);
    } else {
      mPending.mAntiFlicker = mActive.mAntiFlicker;  // refused while exposure is manual
    }
  }
  // Frequencies other than 1 and 2 are stored but leave the period unchanged.
  if (mPending.mFlickerFreq != mActive.mFlickerFreq) {
    mActive.mFlickerFreq = mPending.mFlickerFreq;
    if (mActive.mFlickerFreq == 1) mFlickerPeriod = kFlickerPeriod50Hz;
    if (mActive.mFlickerFreq == 2) mFlickerPeriod = kFlickerPeriod60Hz;
  }
  mActive.mMaxExposure = mPending.mMaxExposure;
  mActive.mGainMax = mPending.mGainMax;
  mActive.mGainMin = mPending.mGainMin;
  mActive.mRangeMax = mPending.mRangeMax;
  mActive.mRangeMin = mPending.mRangeMin;
  mActive.mUseFullRange = mPending.mUseFullRange;
  mChangeCode = AE_CHANGE_NONE;
}

// Applies pending settings, then converts the frame's exposure into lines. It then runs a
// measurement, decision and step only on frames whose counter has reached the interval. linesOut
// and gainOut first get the current values; the step overwrites them only when it changes one.
int CameraExposure::CE_ProcessFrame(const FrameHead& head, const uint8_t* data, int32_t meteringMode,
                                    uint32_t* linesOut, int32_t* gainOut) {
  CE_ApplyPendingSettings();
  mCurGain = head.mAnalogGain > 0 ? static_cast<uint32_t>(head.mAnalogGain) : 0;
  mLineTime = head.mLineTimeUs;
  // Rounded to the nearest line: an exposure of 10000 µs at 20 µs per line gives 500 lines. A line
  // time of 0 gives 0 lines.
  mCurLines = mLineTime > 0.0 ? ToU32(head.mExposureTimeUs / mLineTime + 0.5) : 0;
  if (linesOut != nullptr) *linesOut = mCurLines;
  if (gainOut != nullptr) *gainOut = ToI32(mCurGain);
  const int32_t c = mFrameCounter++;
  // With an interval of 2 and a counter of 0, frames with counters 0 and 1 are skipped and counter
  // 2 is measured. If a measurement fails while AE is on, the counter is not reset, so the
  // following frames are each measured.
  if (c < mInterval.load()) return 0;
  if (mActive.mAeOn != 0) {
    // A frame without a line time cannot be turned into lines: it is measured, and
    // the step waits for a frame that has one.
    if (CE_Measure(head, data, meteringMode) && mLineTime > 0.0) {
      CE_Decide();
      CE_StepExposure(linesOut, gainOut);
    }
  } else {
    CE_Measure(head, data, meteringMode);
    // With AE off, brightness is still measured and the counter restarts, so manual exposure keeps
    // mBrightness current at the same rate.
    mFrameCounter = 0;
  }
  return 0;
}

bool CameraExposure::CE_Measure(const FrameHead& head, const uint8_t* data, int32_t mode) {
  uint8_t value = 0;
  bool measured = true;
  switch (mode) {
    case AE_METERING_AVERAGE: measured = CE_MeasureAverage(head, data, &value); break;
    case AE_METERING_CENTER_WEIGHTED: measured = CE_MeasureCenterWeighted(head, data, &value); break;
    case AE_METERING_HISTOGRAM:
      measured = mActive.mWindowOn == 1 ? CE_MeasureWindowHistogram(head, data, &value)
                                        : CE_MeasureFrameHistogram(head, data, &value);
      break;
    // An unknown metering mode counts as measured, with brightness 0.
    default: value = 0; break;
  }
  if (!measured) return false;
  if (mActive.mAeOn != 0) {
    // A running mean of the last four values keeps single odd frames from steering.
    if (mHistoryCount == 4) {
      std::memmove(mHistory, mHistory + 1, 3);
      mHistoryCount = 3;
    }
    mHistory[mHistoryCount++] = value;
    unsigned sum = 0;
    for (uint8_t i = 0; i < mHistoryCount; ++i) sum += mHistory[i];
    value = static_cast<uint8_t>(sum / mHistoryCount);
  }
  mBrightness = value;
  return true;
}

// Compares the averaged brightness with the target. Outside the dead band it plans a correction;
// inside it, the current exposure and gain become the targets.
void CameraExposure::CE_Decide() {
  int32_t brightness = mBrightness;
  const int32_t d = static_cast<int32_t>(mActive.mAeTarget) - brightness;
  // d is computed from the true brightness first. A brightness of 0 is then raised to 1 only so
  // that the ratio has a divisor: a target of 120 gives a ratio of min(2, 120) = 2.
  if (brightness == 0) {
    brightness = 1;
    mBrightness = 1;
  }
  // Target 120 with brightness 60 gives d = 60 and a ratio of 60/60 = 1: twice as bright.
  const double ratio = std::min(kRatioCap, std::abs(d) / static_cast<double>(brightness));
  if (d > kDeadBand || d < -kDeadBand) {
    // The history is cleared so the mean restarts from frames taken after the correction.
    mHistoryCount = 0;
    mFrameCounter = mInterval.load() - 1;  // one frame is skipped before the next measurement
    if (d > kDeadBand) {
      CE_PlanBrighter(ratio);
    } else {
      CE_PlanDarker(ratio);
    }
    return;
  }
  // Inside the dead band the targets equal the current values, so the step below changes nothing,
  // and the counter restarts at 0.
  mTargetLines = ToI32(mCurLines);
  mTargetGain = ToI32(mCurGain);
  mFrameCounter = 0;
}

// Lines that fit under the ceiling. The ceiling is the maximum exposure when the full range is
// used or the range has no maximum (negative); otherwise it is the range maximum. For example,
// 30000 µs at 20 µs per line gives 1500 lines. A line time of 0 gives 0.
int64_t CameraExposure::MaxLines() const {
  const double ceiling =
      (mActive.mUseFullRange == 1 || mActive.mRangeMax < 0.0) ? mActive.mMaxExposure : mActive.mRangeMax;
  if (!(mLineTime > 0.0)) return 0;
  return std::max<int64_t>(ToI64(ceiling / mLineTime + 0.5), 0);
}

void CameraExposure::CE_PlanBrighter(double ratio) {
  const double L = mCurLines;
  const double G = mCurGain;
  const int64_t maxLines = MaxLines();
  // Exposure is already at the ceiling, so all of the increase goes to gain: a ratio of 1 doubles
  // it.
  if (L >= static_cast<double>(maxLines)) {
    mTargetLines = ToI32(L);
    mTargetGain = ToI32(G + G * ratio);
    return;
  }
  // The exposure grows by at least one line. For example, L = 500 with a ratio of 1 gives n =
  // 1000.
  const double n = std::trunc(L + std::max(1.0, L * ratio));
  const bool flicker = AntiFlickerInForce();
  // Exposure alone is used when n fits under the ceiling and, with anti-flicker, stays within one
  // flicker period.
  if (n <= static_cast<double>(maxLines) && (!flicker || n * mLineTime <= mFlickerPeriod)) {
    mTargetLines = ToI32(n);
    mTargetGain = ToI32(G);
    return;
  }
  double reached = 0.0;
  if (flicker) {
    // Rounded down to whole flicker periods. For example, n = 1200 lines at 20 µs is 24000 µs,
    // which is 2 periods of 10000, so reached = 1000 lines. With L = 500 and a ratio of 1, the
    // rest is 1 − 500/700 ≈ 0.29, which goes to gain.
    const double periods = std::trunc(n * mLineTime / mFlickerPeriod);
    reached = periods > 0.0 ? std::trunc(periods * mFlickerPeriod / mLineTime) : n;
  } else {
    reached = std::min(n, static_cast<double>(maxLines));
  }
  // The part of the ratio the exposure does not give goes to the gain (n > L here).
  const double rest = ratio - (reached - L) / (n - L) * ratio;
  // The flicker branch does not cap reached at the ceiling; CE_StepExposure later brings a target
  // above the ceiling down to it.
  mTargetLines = ToI32(reached);
  mTargetGain = ToI32(rest > 0.0 ? G + G * rest : G);
}

// Darker corrections take gain first and then exposure, never going below the minimum gain or the
// minimum number of lines.
void CameraExposure::CE_PlanDarker(double ratio) {
  const double L = mCurLines;
  const double G = mCurGain;
  const double gainMin = mActive.mGainMin;
  int64_t minLines = 1;
  // A range minimum longer than one line sets the lower limit in lines. For example, 1000 µs at 20
  // µs per line gives 50.
  if (!(mActive.mUseFullRange == 1 || mActive.mRangeMin < 0.0 || mActive.mRangeMin <= mLineTime)) {
    minLines = std::max<int64_t>(ToI64(mActive.mRangeMin / mLineTime + 0.5), 1);
  }
  const double G2 = std::max(0.0, G - G * ratio);
  // Gain alone is enough: G = 4000 with a ratio of 0.5 gives 2000, provided that is not below
  // gainMin.
  if (G2 >= gainMin) {
    mTargetGain = ToI32(G2);
    mTargetLines = ToI32(L);
    return;
  }
  mTargetGain = ToI32(gainMin);
  // The part of the ratio the gain does not give goes to the exposure; a gain that
  // cannot move (0, or already at its minimum) leaves all of it.
  const double moved = G - G2;
  // Example: G = 2000, gainMin = 1000 and a ratio of 0.75 give G2 = 500 and moved = 1500. The rest
  // is 0.75 − (1000/1500)·0.75 = 0.25.
  const double rest = moved > 0.0 ? ratio - (G - gainMin) / moved * ratio : ratio;
  if (!(rest > 0.0)) {
    mTargetLines = ToI32(L);
    return;
  }
  if (L <= static_cast<double>(minLines)) {
    mTargetLines = ToI32(static_cast<double>(minLines));
    return;
  }
  // Continuing the example, L = 800 with a rest of 0.25 gives n = 600.
  double n = std::trunc(L - L * rest);
  const bool flicker = AntiFlickerInForce();
  // At 20 µs per line, 600 lines is 12000 µs, which exceeds one period, so n is rounded down to 1
  // period = 500 lines. Any value below the minimum is raised to minLines.
  if (n < static_cast<double>(minLines) || (flicker && n * mLineTime > mFlickerPeriod)) {
    if (flicker) {
      const double periods = std::trunc(n * mLineTime / mFlickerPeriod);
      if (periods > 0.0) n = std::trunc(periods * mFlickerPeriod / mLineTime);
    }
    n = std::max(n, static_cast<double>(minLines));
  }
  mTargetLines = ToI32(n);
}

// Moves the current exposure and gain one step toward the planned targets and reports any value
// that changes. The order is fixed: first the ceiling, then the gain-for-exposure trade, then the
// gain step, then the exposure step.
void CameraExposure::CE_StepExposure(uint32_t* linesOut, int32_t* gainOut) {
  int64_t maxLines = MaxLines();
  const bool flicker = AntiFlickerInForce();
  // Above the ceiling (a new frame period or range): straight down to it.
  if (static_cast<int64_t>(mCurLines) > maxLines) {
    int64_t lines = maxLines;
    if (flicker && mActive.mMaxExposure > mFlickerPeriod) {
      const double k = std::trunc(static_cast<double>(maxLines) * mLineTime / mFlickerPeriod);
      if (k > 0.0) lines = ToI64(k * mFlickerPeriod / mLineTime + 0.5);
    }
    mCurLines = ToU32(static_cast<double>(lines));
    if (linesOut != nullptr) *linesOut = mCurLines;
    return;
  }
  // With anti-flicker the ceiling itself is a whole number of periods.
  if (flicker && static_cast<double>(maxLines) * mLineTime > mFlickerPeriod) {
    const double k = std::trunc(static_cast<double>(maxLines) * mLineTime / mFlickerPeriod);
    maxLines = ToI64(k * mFlickerPeriod / mLineTime);
  }

  // Gain for exposure: where the exposure has room, a gain above 1.0 is turned into
  // exposure (less noise for the same brightness).
  bool trade = false;
  const double L = mCurLines;
  if (static_cast<int64_t>(mCurLines) < maxLines && mCurGain > kUnitGain) {
    // Only the whole part of the gain is traded. Gain 3500 gives q = 3, and L = 200 then needs l =
    // 200·3 + 200 = 800 lines for the same brightness at unit gain.
    const uint32_t q = mCurGain / kUnitGain;
    const int64_t l = ToI64(L * q + L + 0.5);
    if (l > maxLines) {
      mTargetLines = ToI32(static_cast<double>(maxLines));
      const double share = L > 0.0 ? (static_cast<double>(maxLines) - L) / L : 0.0;
      // With a ceiling of 600, share = (600−200)/200 = 2, so the gain becomes (3−2)·1000 = 1000.
      // It never goes below unit gain.
      mTargetGain = std::max<int32_t>(static_cast<int32_t>(kUnitGain), ToI32((q - share) * kUnitGain));
    } else {
      // The target lines are only ever raised here, never lowered below a larger planned target.
      if (l > mTargetLines) mTargetLines = ToI32(static_cast<double>(l));
      mTargetGain = static_cast<int32_t>(kUnitGain);
    }
    trade = true;
  } else if (mTargetLines > maxLines) {
    mTargetLines = ToI32(static_cast<double>(maxLines));
  }

  // Gain: half-way, or straight to the target in a trade or for the last unit; never
  // above the range's maximum.
  const int64_t curGain = mCurGain;
  if (curGain != mTargetGain) {
    // A range without a maximum (a sensor that reports none) does not hold the gain.
    const int64_t gainMax = mActive.mGainMax > 0 ? mActive.mGainMax : std::numeric_limits<int32_t>::max();
    int64_t gain = 0;
    if (trade) {
      gain = std::min<int64_t>(mTargetGain, gainMax);
    } else {
      // Half-way steps: a gain of 1000 heading to 3000 goes to 2000, then 2500, and so on. When
      // truncation leaves m equal to the current value, as with 2999 heading to 3000, the step
      // jumps to the target.
      const int64_t m = ToI64(static_cast<double>(mTargetGain - curGain) * 0.5 + static_cast<double>(curGain));
      gain = std::min<int64_t>(m == curGain ? mTargetGain : m, gainMax);
    }
    gain = std::max<int64_t>(gain, 0);
    mCurGain = static_cast<uint32_t>(gain);
    if (gainOut != nullptr) *gainOut = ToI32(static_cast<double>(gain));
  }

  // Exposure: half-way once the gain has arrived, else straight to the target.
  const int64_t curLines = mCurLines;
  // With anti-flicker on and the target beyond one period, the step runs even when lines equal the
  // target, so the value is rounded to whole periods again.
  if (curLines != mTargetLines ||
      (mActive.mAntiFlicker == 1 && mTargetLines * mLineTime > mFlickerPeriod)) {
    // With a current value of 500 and a target of 1000, d = 250 and the step goes to 750. The
    // half-way step is taken only when the gain has arrived and no trade is under way; otherwise
    // the step goes straight to the target.
    const int64_t d = (mTargetLines - curLines) / 2;
    const bool gainArrived = static_cast<int64_t>(mCurGain) == mTargetGain;
    int64_t n = (d != 0 && gainArrived && !trade) ? curLines + d : mTargetLines;
    if (flicker && static_cast<double>(n) * mLineTime > mFlickerPeriod) {
      // Rounded to the nearest whole period, and used only if this lowers n and stays under the
      // ceiling. For example, 1200 lines at 20 µs is 24000 µs, k = 2, so n becomes 1000; 750 lines
      // rounds up to 1000, so n is kept.
      const double k = std::trunc(static_cast<double>(n) * mLineTime / mFlickerPeriod + 0.5);
      const int64_t q = ToI64(k * mFlickerPeriod / mLineTime + 0.5);
      if (q < n && q <= maxLines) n = q;
    }
    n = std::max<int64_t>(n, 0);
    mCurLines = ToU32(static_cast<double>(n));
    if (linesOut != nullptr) *linesOut = mCurLines;
  }
}

// These getters return copies taken under mLock.
ExposureSettings CameraExposure::ActiveSettings() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mActive;
}

ExposureSettings CameraExposure::PendingSettings() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPending;
}

uint16_t CameraExposure::ChangeCode() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mChangeCode;
}

// Returns the pending value, so a maximum set but not yet applied is already visible here.
double CameraExposure::MaxExposure() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPending.mMaxExposure;
}

bool CameraExposure::AeOn() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mActive.mAeOn != 0;
}

// Copies the channel means and mWbGain without taking mLock.
void CameraExposure::ChannelMeans(uint8_t out[5]) const { std::memcpy(out, mChannelMean, sizeof(mChannelMean)); }

void CameraExposure::SetWbGain(int32_t r, int32_t g, int32_t b) {
  mWbGain[0] = r;
  mWbGain[1] = g;
  mWbGain[2] = b;
}

// Copies the per-frame working state out, or back in with SetFrameState, without mLock, as
// CE_ProcessFrame itself does. A saved state can be restored into the object unchanged.
ExposureFrameState CameraExposure::FrameState() const {
  ExposureFrameState s;
  s.mCurGain = mCurGain;
  s.mCurLines = mCurLines;
  s.mLineTime = mLineTime;
  s.mBrightness = mBrightness;
  s.mTargetLines = mTargetLines;
  s.mTargetGain = mTargetGain;
  s.mFrameCounter = mFrameCounter;
  s.mHistoryCount = mHistoryCount;
  s.mFlickerPeriod = mFlickerPeriod;
  return s;
}

void CameraExposure::SetFrameState(const ExposureFrameState& s) {
  mCurGain = s.mCurGain;
  mCurLines = s.mCurLines;
  mLineTime = s.mLineTime;
  mBrightness = s.mBrightness;
  mTargetLines = s.mTargetLines;
  mTargetGain = s.mTargetGain;
  mFrameCounter = s.mFrameCounter;
  mHistoryCount = s.mHistoryCount;
  mFlickerPeriod = s.mFlickerPeriod;
}

// Replaces both settings sets and drops any pending change code, so nothing queued by the setters
// is applied afterwards.
void CameraExposure::SetActiveSettings(const ExposureSettings& settings) {
  std::lock_guard<std::mutex> lock(mLock);
  mActive = settings;
  mPending = settings;
  mChangeCode = AE_CHANGE_NONE;
}
