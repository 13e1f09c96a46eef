// CameraControl: parameters read from a file are brought in line with what this
// camera offers before they are used. A parameter file is untrusted (it may be
// damaged, written by another model of the same type, or edited): every mode, type,
// region, window, gain, preset and name it holds is checked against the camera's
// capability, and a field that does not fit falls back to the camera's default.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "control/camera_control.h"
#include "control/isp/isp_output_format.h"

namespace {

constexpr int32_t kSignalModes = 5;       // rising, falling, high, low, double edge
constexpr int32_t kLutPresets = 4;        // the image processing's preset curves
constexpr int32_t kDefaultDebounce = 50000;

bool InMask(int32_t mode, uint32_t mask) { return mode >= 0 && mode <= 31 && ((mask >> mode) & 1u) != 0; }

int32_t ClampRange(int32_t value, int32_t lo, int32_t hi) {
  if (hi < lo) return value;  // the camera states no range
  return std::clamp(value, lo, hi);
}

int32_t Flag(int32_t value) { return value != 0 ? 1 : 0; }

void TerminateName(ResolutionEntry* e) { e->mName[sizeof(e->mName) - 1] = '\0'; }

bool DecimationKnown(const ResolutionEntry& e) {
  const auto known = [](int32_t m) { return m >= 0 && m <= 3; };
  return known(e.mDecimation) && known(e.mDecimation2) && known(e.mDecimation3);
}

// A window whose reference cannot be mapped, or without a size, is no window.
void CheckWindow(WindowRect* window, ResolutionEntry* reference) {
  TerminateName(reference);
  if (!WindowSet(*window) || !DecimationKnown(*reference)) {
    window->mWidth = -1;
    window->mHeight = -1;
  }
}

}  // namespace

void CameraControl::CheckLoadedParameters(CameraParameterBlock* block) const {
  ImageSettingBlock& image = block->mImage;
  ImageSettingBlock defaults{};
  std::memcpy(&defaults, reinterpret_cast<const uint8_t*>(&mPropertyConfig) + kImageSettingBlockOffset,
              sizeof(defaults));
  const CameraCapability& cap = mCapability;
  const SensorCapability& sensor = mSensorCapability;
  const bool sensorKnown = sensor.mMaxWidth > 0 && sensor.mMaxHeight > 0;

  // Media types.
  const auto& raw = cap.mRawMediaTypes;
  if (!raw.empty() && std::none_of(raw.begin(), raw.end(), [&](const MediaTypeEntry& m) {
        return m.mMediaType == block->mRawMediaType;
      })) {
    block->mRawMediaType = raw.front().mMediaType;
  }
  if (qz::isp::ParseOutputFormat(image.mOutputFormat).mBytesPerPixel == 0) image.mOutputFormat = defaults.mOutputFormat;

  // Modes.
  if (!InMask(image.mTriggerMode, mPropertyConfig.mTriggerModeMask) || image.mTriggerMode > 2) {
    image.mTriggerMode = InMask(defaults.mTriggerMode, mPropertyConfig.mTriggerModeMask) ? defaults.mTriggerMode : 0;
  }
  if (!InMask(image.mFrameSpeed, mPropertyConfig.mFrameSpeedMask) || image.mFrameSpeed > 2) {
    image.mFrameSpeed = InMask(mVersionInfo.mInterfaceKind, mPropertyConfig.mFrameSpeedMask) &&
                                mVersionInfo.mInterfaceKind <= 2
                            ? mVersionInfo.mInterfaceKind
                            : 0;
  }
  if (block->mAeMeteringMode < 0 || block->mAeMeteringMode > 2) block->mAeMeteringMode = 1;
  if (block->mWbSwitch != 0 && block->mWbSwitch != 1) block->mWbSwitch = 1;
  if (image.mLutMode < 0 || image.mLutMode > 2) image.mLutMode = 0;
  if (image.mLutPreset < 0 || image.mLutPreset >= kLutPresets) image.mLutPreset = 0;
  image.mAeOn = Flag(image.mAeOn);
  image.mWbMode = Flag(image.mWbMode);
  image.mAntiFlicker = Flag(image.mAntiFlicker);
  image.mMirror = Flag(image.mMirror);
  image.mFlip = Flag(image.mFlip);
  image.mMonochrome = Flag(image.mMonochrome);
  if (image.mGroup < 0 || image.mGroup > 3) image.mGroup = 0;

  // Regions: the preset index is looked up at every stream open (a preset the camera
  // no longer offers gives the default resolution); a custom region or a snapshot
  // region that does not fit the sensor is dropped. A software resize size is held to
  // the sensor's limits as well (every frame is scaled into a buffer of that size):
  // one that does not fit is cleared, and the region is shown at its own size.
  TerminateName(&block->mCustomResolution);
  TerminateName(&block->mSnapshotResolution);
  if (sensorKnown) {
    for (ResolutionEntry* e : {&block->mCustomResolution, &block->mSnapshotResolution}) {
      if (!ResizeFits(*e)) e->mResizeWidth = e->mResizeHeight = 0;
    }
    if (!DecimationAllowed(block->mCustomResolution) || !RegionFits(block->mCustomResolution)) {
      block->mCustomResolution = ResolutionEntry{};
    }
    if (block->mSnapshotResolution.mWidth != 0 &&
        (!DecimationAllowed(block->mSnapshotResolution) || !RegionFits(block->mSnapshotResolution))) {
      block->mSnapshotResolution = ResolutionEntry{};
    }
  }
  block->mCustomResolution.mIndex = kCustomResolutionIndex;
  if (image.mResolutionIndex == kCustomResolutionIndex && block->mCustomResolution.mWidth == 0) {
    image.mResolutionIndex = mDefaultResolution.mIndex;
  }

  // Windows.
  CheckWindow(&image.mAeWindow, &block->mAeReference);
  CheckWindow(&image.mWbWindow, &block->mWbReference);

  // Gains and exposure.
  image.mWbGain[0] = ClampRange(image.mWbGain[0], cap.mWbRedMin, cap.mWbRedMax);
  image.mWbGain[1] = ClampRange(image.mWbGain[1], cap.mWbGreenMin, cap.mWbGreenMax);
  image.mWbGain[2] = ClampRange(image.mWbGain[2], cap.mWbBlueMin, cap.mWbBlueMax);
  if (!std::isfinite(image.mExposureTime) || image.mExposureTime <= 0.0) image.mExposureTime = defaults.mExposureTime;
  if (!std::isfinite(image.mAeExposureMin)) image.mAeExposureMin = -1.0;
  if (!std::isfinite(image.mAeExposureMax)) image.mAeExposureMax = -1.0;
  if (sensorKnown) {
    image.mAnalogGain = ClampRange(image.mAnalogGain, sensor.mGainMin, sensor.mGainMax);
    image.mAeTarget = ClampRange(image.mAeTarget, sensor.mAeTargetMin, sensor.mAeTargetMax);
    // Below 0 stands for the sensor's own limit.
    if (image.mAeGainMin >= 0) image.mAeGainMin = ClampRange(image.mAeGainMin, sensor.mGainMin, sensor.mGainMax);
    if (image.mAeGainMax >= 0) image.mAeGainMax = ClampRange(image.mAeGainMax, sensor.mGainMin, sensor.mGainMax);
    if (image.mAeGainMin > image.mAeGainMax && image.mAeGainMax >= 0) std::swap(image.mAeGainMin, image.mAeGainMax);
  }
  if (image.mAeExposureMin > image.mAeExposureMax && image.mAeExposureMax >= 0.0) {
    std::swap(image.mAeExposureMin, image.mAeExposureMax);
  }

  // Image processing ranges.
  image.mSharpness = ClampRange(image.mSharpness, cap.mSharpnessMin, cap.mSharpnessMax);
  image.mSaturation = ClampRange(image.mSaturation, cap.mSaturationMin, cap.mSaturationMax);
  image.mContrast = ClampRange(image.mContrast, cap.mContrastMin, cap.mContrastMax);
  image.mGamma = ClampRange(image.mGamma, cap.mGammaMin, cap.mGammaMax);
  image.mLutContrast = ClampRange(image.mLutContrast, cap.mLutContrastMin, cap.mLutContrastMax);

  // Trigger inputs and output lines.
  if (block->mTriggerFrameCount <= 0) block->mTriggerFrameCount = 1;
  if (block->mTriggerDelay < 0) block->mTriggerDelay = 0;
  for (TriggerInputSetting& in : block->mInputs) {
    if (in.mSignalMode < 0 || in.mSignalMode >= kSignalModes) in.mSignalMode = 1;
    if (in.mDebounce < 0) in.mDebounce = kDefaultDebounce;
  }
  for (int i = 0; i < kOutputLineCount; ++i) {
    OutputLineSetting& out = block->mOutputs[i];
    if (out.mIoMode > OUTPUT_IO_PWM) out.mIoMode = i == 0 ? OUTPUT_IO_STROBE : OUTPUT_IO_LEVEL;
    if (out.mStrobeMode != 0 && out.mStrobeMode != 1) out.mStrobeMode = 0;
    if (out.mStrobeDelay < 0) out.mStrobeDelay = 0;
    if (out.mStrobePulseWidth < 0) out.mStrobePulseWidth = 1000;
    if (out.mPwmCycle < 0 || out.mPwmHigh < 0 || out.mPwmCycle < out.mPwmHigh) out.mPwmCycle = out.mPwmHigh = 0;
  }
}
