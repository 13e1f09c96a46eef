#include "control/camera_exposure.h"

#include <cstring>

namespace {

constexpr double kFlickerPeriod50Hz = 10000.0;
constexpr double kFlickerPeriod60Hz = 8333.0;
constexpr double kDefaultMaxExposure = 200000.0;

uint32_t LinesOf(const FrameHead& head) {
  if (head.mLineTimeUs <= 0.0) return 0;
  return static_cast<uint32_t>(head.mExposureTimeUs / head.mLineTimeUs + 0.5);
}

}  // namespace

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
  if (s.mAntiFlicker == 1) mFlickerPeriod = s.mFlickerFreq == 2 ? kFlickerPeriod60Hz : kFlickerPeriod50Hz;
  if (s.mFlickerFreq != 1 && s.mFlickerFreq != 2) s.mFlickerFreq = 1;

  mActive = s;
  mPending = s;
  mChangeCode = AE_CHANGE_NONE;
  mHistoryCount = 0;
  mBrightness = 128;
  mWbGain[0] = mWbGain[1] = mWbGain[2] = 100;
  mFrameCounter = mInterval.load();
}

int CameraExposure::CE_SetAeState(int32_t on) {
  std::lock_guard<std::mutex> lock(mLock);
  mPending.mAeOn = on;
  mChangeCode = AE_CHANGE_STATE;
  return 0;
}

int CameraExposure::CE_CameraSetAeTarget(int32_t target) {
  std::lock_guard<std::mutex> lock(mLock);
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
  mPending.mWindow[2] = width & ~1;
  mPending.mWindow[3] = height;
  mPending.mWindowOn = width != 0 ? 1 : 0;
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

void CameraExposure::CE_RestartMetering() {
  std::lock_guard<std::mutex> lock(mLock);
  mFrameCounter = mInterval.load();
}

void CameraExposure::ApplyPendingSettings() {
  std::lock_guard<std::mutex> lock(mLock);
  if (mChangeCode == AE_CHANGE_NONE) return;
  if (mPending.mAeOn != mActive.mAeOn) {
    mActive.mAeOn = mPending.mAeOn;
    mFrameCounter = mInterval.load();
  }
  mActive.mAeTarget = mPending.mAeTarget;
  if (mPending.mWindowChanged == 1) {
    mActive.mWindowOn = mPending.mWindowOn;
    if (mActive.mWindowOn == 1) std::memcpy(mActive.mWindow, mPending.mWindow, sizeof(mActive.mWindow));
    mPending.mWindowChanged = 0;
  }
  if (mPending.mAntiFlicker != mActive.mAntiFlicker) {
    if (mActive.mAeOn != 0) {
      mActive.mAntiFlicker = mPending.mAntiFlicker;
      if (mActive.mAntiFlicker == 1) {
        mFlickerPeriod = mActive.mFlickerFreq == 2 ? kFlickerPeriod60Hz : kFlickerPeriod50Hz;
      }
    } else {
      mPending.mAntiFlicker = mActive.mAntiFlicker;  // refused while exposure is manual
    }
  }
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

int CameraExposure::CE_ProcessFrame(const FrameHead& head, const uint8_t* /*data*/, int32_t /*meteringMode*/,
                                    uint32_t* linesOut, int32_t* gainOut) {
  ApplyPendingSettings();
  mCurGain = static_cast<uint32_t>(head.mAnalogGain);
  mLineTime = head.mLineTimeUs;
  mCurLines = LinesOf(head);
  if (linesOut != nullptr) *linesOut = mCurLines;
  if (gainOut != nullptr) *gainOut = static_cast<int32_t>(mCurGain);
  const int32_t c = mFrameCounter++;
  if (c >= mInterval.load()) {
    // Measuring point of the rhythm; without a measurement the brightness stays.
    mFrameCounter = 0;
  }
  return 0;
}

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

double CameraExposure::MaxExposure() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPending.mMaxExposure;
}

bool CameraExposure::AeOn() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mActive.mAeOn != 0;
}

void CameraExposure::ChannelMeans(uint8_t out[5]) const { std::memcpy(out, mChannelMean, sizeof(mChannelMean)); }

void CameraExposure::SetWbGain(int32_t r, int32_t g, int32_t b) {
  mWbGain[0] = r;
  mWbGain[1] = g;
  mWbGain[2] = b;
}
