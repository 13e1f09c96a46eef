// CameraControl: the camera API of exposure and gain, automatic exposure and its
// metering window, anti-flicker and the automatic-exposure ranges. Every value is
// kept in the parameters, so it is saved with the parameter files and pushed again
// at each stream open.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/debug_trace.h"

namespace {

// A time in microseconds truncated to an unsigned 32-bit count: negative or not a
// number gives 0, too large gives the largest count.
double TruncatedU32(double microseconds) {
  // The negated test also catches NaN, which fails every comparison.
  if (!(microseconds > 0.0)) return 0.0;
  if (microseconds >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
    return static_cast<double>(std::numeric_limits<uint32_t>::max());
  }
  return std::trunc(microseconds);
}

}  // namespace

int CameraControl::ReadyStatus() const {
  // Missing initialisation is reported before missing device parameters.
  if (!mInitialised) return CAMERA_STATUS_NOT_INITIALIZED;
  if (!mDeviceParamsValid) return CAMERA_STATUS_FAILED;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetAeState(uint8_t on) {
  // There is no ready check, so the switch is stored even before initialisation.
  std::lock_guard<CameraStateLock> lock(mStateLock);
  mExposure.CE_SetAeState(on);
  mParams.mImage.mAeOn = on;
  DebugTraceA("CameraSetAeState  %d\n", on);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetAeTarget(int32_t target) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  // Targets are 16-bit on the sensor's 0..255 scale: only the low half counts.
  int32_t value = static_cast<uint16_t>(target);
  if (value > mSensorCapability.mAeTargetMax) {
    value = mSensorCapability.mAeTargetMax;
  } else if (value < mSensorCapability.mAeTargetMin) {
    value = mSensorCapability.mAeTargetMin;
  }
  // When the sensor runs exposure itself, the target goes to it through SetWdrParam; otherwise the
  // software exposure loop takes it.
  if (mCapability.mAeInSensor != 0) {
    SetWdrParam(value);
  } else {
    mExposure.CE_CameraSetAeTarget(value);
  }
  mParams.mImage.mAeTarget = value;
  DebugTraceA("CameraSetAeTarget  %d\n", value);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetAnalogGain(int32_t gain) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  // The gain is clamped to the sensor range first, then refused while automatic exposure is on.
  if (gain > mSensorCapability.mGainMax) {
    gain = mSensorCapability.mGainMax;
  } else if (gain < mSensorCapability.mGainMin) {
    gain = mSensorCapability.mGainMin;
  }
  if (mParams.mImage.mAeOn != 0) return CAMERA_STATUS_BAD_ARGUMENT;
  SetAnalogGain(gain);
  // The parameters keep the value the device reads back, which may differ from the request. If the
  // read fails, the old stored value stays. Metering then restarts.
  int readBack = 0;
  if (GetAnalogGain(&readBack) == CAMERA_STATUS_SUCCESS) mParams.mImage.mAnalogGain = readBack;
  mExposure.CE_RestartMetering();
  DebugTraceA("CameraSetAnalogGain:%d\n", mParams.mImage.mAnalogGain);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetExposureTime(double microseconds) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  if (mParams.mImage.mAeOn != 0) return CAMERA_STATUS_BAD_ARGUMENT;
  // Not a number, or not above 0, is no exposure time.
  if (!(microseconds > 0.0)) return CAMERA_STATUS_BAD_ARGUMENT;
  SetExposureTime(microseconds);
  double readBack = 0.0;
  // As with gain, the read-back time is stored, or the old value is kept if the read fails.
  if (GetExposureTime(&readBack) == CAMERA_STATUS_SUCCESS) mParams.mImage.mExposureTime = readBack;
  mExposure.CE_RestartMetering();
  DebugTraceA("CameraSetExposureTime:%f\n", mParams.mImage.mExposureTime);
  return CAMERA_STATUS_SUCCESS;
}

SensorRect CameraControl::WindowToSensor(const WindowRect& window, const ResolutionEntry& reference,
                                         int32_t referenceMirror, int32_t referenceFlip) const {
  return MapWindowToSensor(window, reference, referenceMirror, referenceFlip, mCurrentResolution,
                           mSensorCapability.mMaxWidth, mSensorCapability.mMaxHeight);
}

SensorRect CameraControl::WindowToImage(const WindowRect& window, const ResolutionEntry& reference,
                                        int32_t referenceMirror, int32_t referenceFlip) const {
  return MapWindowToImage(window, reference, referenceMirror, referenceFlip, mCurrentResolution,
                          mParams.mImage.mMirror, mParams.mImage.mFlip, mSensorCapability.mMaxWidth,
                          mSensorCapability.mMaxHeight);
}

SensorRect CameraControl::StoreWindow(WindowRect* stored, ResolutionEntry* reference, int32_t* referenceMirror,
                                      int32_t* referenceFlip, int32_t left, int32_t top, int32_t width,
                                      int32_t height) {
  // Metering works on whole Bayer quartets: an odd width loses its last column.
  width -= width & 1;
  // A window without area is stored as -1 by -1. The overlay drawers treat that as no window and
  // frame the whole image.
  if (width <= 0 || height <= 0) {
    width = -1;
    height = -1;
  }
  *stored = WindowRect{left, top, width, height};
  *reference = mCurrentResolution;
  *referenceMirror = mParams.mImage.mMirror;
  *referenceFlip = mParams.mImage.mFlip;
  // The resolution, mirror and flip in force now are stored with the window. Later mappings use
  // them to translate the window to whatever resolution and orientation is current then.
  return WindowToSensor(*stored, *reference, *referenceMirror, *referenceFlip);
}

void CameraControl::ReportWindow(const WindowRect& window, const ResolutionEntry& reference, int32_t referenceMirror,
                                 int32_t referenceFlip, int32_t* left, int32_t* top, int32_t* width,
                                 int32_t* height) const {
  // With no window set, the whole current resolution is reported from 0,0.
  SensorRect r{0, 0, mCurrentResolution.mWidth, mCurrentResolution.mHeight};
  if (WindowSet(window)) r = WindowToImage(window, reference, referenceMirror, referenceFlip);
  if (left != nullptr) *left = r.mLeft;
  if (top != nullptr) *top = r.mTop;
  if (width != nullptr) *width = r.mRight - r.mLeft;
  if (height != nullptr) *height = r.mBottom - r.mTop;
}

int CameraControl::CameraSetAeWindow(int32_t left, int32_t top, int32_t width, int32_t height) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  const SensorRect r = StoreWindow(&mParams.mImage.mAeWindow, &mParams.mAeReference, &mParams.mAeReferenceMirror,
                                   &mParams.mAeReferenceFlip, left, top, width, height);
  // The exposure loop receives the window in sensor coordinates, while the parameters keep the
  // caller's values.
  mExposure.CE_CameraSetAeWindow(r.mLeft, r.mTop, r.mRight - r.mLeft, r.mBottom - r.mTop);
  const WindowRect& w = mParams.mImage.mAeWindow;
  DebugTraceA("CameraSetAeWindow  left:%d,top:%d,width:%d,height:%d\n", w.mLeft, w.mTop, w.mWidth, w.mHeight);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraGetAeWindow(int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  ReportWindow(mParams.mImage.mAeWindow, mParams.mAeReference, mParams.mAeReferenceMirror, mParams.mAeReferenceFlip,
               left, top, width, height);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetAntiFlicker(uint8_t on) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  // There is neither a ready check nor a range check, so any value is stored.
  mExposure.CE_SetAntiFlicker(on);
  mParams.mImage.mAntiFlicker = on;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetFlickerFrequency(int32_t frequency) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  mExposure.CE_SetFlickerFrequency(frequency);
  mParams.mImage.mMainsFrequency = frequency;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetAeExposureRange(double min, double max) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  // The negated test also refuses NaN bounds. Ranges apply only while automatic exposure is on.
  if (mParams.mImage.mAeOn == 0 || !(min <= max)) return CAMERA_STATUS_BAD_ARGUMENT;
  double lineTime = 0.0;
  GetLineTime(&lineTime);
  const double lo = TruncatedU32(mSensorCapability.mExposureLinesMin * lineTime);
  const double hi = TruncatedU32(mSensorCapability.mExposureLinesMax * lineTime);
  // A range lying wholly outside the sensor limits is refused.
  if (max < lo || min > hi) return CAMERA_STATUS_BAD_ARGUMENT;
  // A maximum beyond the sensor's is brought down to it; only a range that keeps its
  // maximum has its minimum raised (a minimum below the sensor's only means that the
  // exposure may go as low as the sensor allows).
  if (max > hi) {
    max = hi;
  } else if (min < lo) {
    min = lo;
  }
  mExposure.CE_CameraSetAeExposureRange(min, max);
  mParams.mImage.mAeExposureMin = min;
  mParams.mImage.mAeExposureMax = max;
  DebugTraceA("CameraSetAeExposureRange  min:%f,max:%f\n", min, max);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraGetAeExposureRange(double* min, double* max) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  FrameHead head{};
  GetFrameInfo(&head);
  const double lineTime = head.mLineTimeUs;
  const ImageSettingBlock& image = mParams.mImage;
  // A negative stored bound means none is set, and the sensor limit at the frame info's line time
  // is reported in its place.
  double lo = image.mAeExposureMin < 0.0 ? mSensorCapability.mExposureLinesMin * lineTime : image.mAeExposureMin;
  double hi = image.mAeExposureMax < 0.0 ? mSensorCapability.mExposureLinesMax * lineTime : image.mAeExposureMax;
  // Flag 1 replaces both bounds with one line time up to the frame period.
  if (image.mExposureRangeFlag == 1) {
    double period = 0.0;
    GetFramePeriod(&period);
    lo = lineTime;
    hi = period;
  }
  if (min != nullptr) *min = lo;
  if (max != nullptr) *max = hi;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetAeAnalogGainRange(int32_t min, int32_t max) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  // A reversed range is refused before any clamping.
  if (max < min) return CAMERA_STATUS_BAD_ARGUMENT;
  // The same rule as the exposure range: the maximum is brought down to the
  // sensor's, else the minimum raised to it.
  if (max > mSensorCapability.mGainMax) {
    max = mSensorCapability.mGainMax;
  } else if (min < mSensorCapability.mGainMin) {
    min = mSensorCapability.mGainMin;
  }
  // Automatic exposure is checked after clamping, so with it off the call fails whatever range is
  // given.
  if (mParams.mImage.mAeOn == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  mExposure.CE_CameraSetAeAnalogGainRange(min, max);
  mParams.mImage.mAeGainMin = min;
  mParams.mImage.mAeGainMax = max;
  DebugTraceA("CameraSetAeAnalogGainRange  min:%d,max:%d\n", min, max);
  return CAMERA_STATUS_SUCCESS;
}
