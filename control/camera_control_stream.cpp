// CameraControl: opening the stream with every setting pushed in its fixed order,
// closing it with the device's live values read back, and reopening it. A stream is
// always opened and closed as such a pair, so the exposure, gain and cooler power
// the device held when a stream closed are the ones pushed when the next one opens.
#include <algorithm>

#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "control/camera_control.h"
#include "control/camera_window_map.h"
#include "platform/debugout/debug_trace.h"

namespace {

// Frames between two measurements of the exposure and white-balance components in
// continuous mode; the trigger modes measure every frame.
constexpr int32_t kContinuousExposureInterval = 2;
constexpr int32_t kContinuousWbInterval = 3;

constexpr int kMaxTriggerInputs = 2;
constexpr int kMaxOutputs = 4;

}  // namespace

int CameraControl::OpenStreamAndApply(SensorInitParams* params) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  FrameWriter* writer = mBucket ? mBucket->GetWriter() : nullptr;
  const int status = OpenStream(writer, params);
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("OpenStream err:%d\n", status);
    return status;
  }

  // Lens and cooler; what the device does not support it refuses, and that is fine.
  SetExtParam(CAMERA_PARAM_LENS_FOCUS, mLensFocus);
  SetExtParam(CAMERA_PARAM_LENS_VALUE, mLensValue);
  SetExtParam(CAMERA_PARAM_COOLER_TARGET, mParams.mCoolerTarget);
  SetExtParam(CAMERA_PARAM_COOLER_LEVEL, mCoolerPower);
  SetExtParam(CAMERA_PARAM_COOLER_ON, mParams.mCoolerOn != 0 ? 1 : 0);

  SetPacketDelay(mParams.mPacketDelay);
  SetResendParam(mResendEnable, mResendValues[0], mResendValues[1], mResendValues[2]);

  const int outputs = std::min(mCapability.mOutputLineCount, kMaxOutputs);
  for (int i = 0; i < outputs; ++i) {
    const OutputLineSetting& out = mParams.mOutputs[i];
    switch (out.mIoMode) {
      case OUTPUT_IO_STROBE:
        SetStrobeMode(i, out.mStrobeMode);
        SetStrobeDelay(i, static_cast<uint32_t>(out.mStrobeDelay));
        SetStrobePolarity(i, out.mStrobePolarity);
        SetStrobePulseWidth(i, static_cast<uint32_t>(out.mStrobePulseWidth));
        break;
      case OUTPUT_IO_PWM:
        SetOutputIoPwm(i, static_cast<uint32_t>(out.mPwmCycle), static_cast<uint32_t>(out.mPwmHigh));
        break;
      default:
        SetOutputIoLevel(i, out.mLevel);
        break;
    }
    SetOutputIoMode(i, out.mIoMode);
  }

  const ImageSettingBlock& image = mParams.mImage;
  mSoftTriggerEmulation = 0;
  switch (image.mTriggerMode) {
    case 1: {
      const int result = SetTriggerMode(1);
      SetTriggerFrameCount(static_cast<uint32_t>(mParams.mTriggerFrameCount));
      SetTriggerDelay(static_cast<uint32_t>(mParams.mTriggerDelay));
      if (result == CAMERA_STATUS_UNSUPPORTED) {
        // No software trigger in the device: each trigger starts the device stream
        // for the frames it owes.
        mSoftTriggerEmulation = 1;
        StopDeviceStream();
        mSoftTriggerOwed = 0;
      }
      mExposure.SetInterval(0);
      mWb.SetInterval(0);
      break;
    }
    case 2: {
      SetTriggerMode(2);
      SetTriggerFrameCount(static_cast<uint32_t>(mParams.mTriggerFrameCount));
      SetTriggerDelay(static_cast<uint32_t>(mParams.mTriggerDelay));
      const int inputs = std::min(mCapability.mTriggerInputCount, kMaxTriggerInputs);
      for (int i = 0; i < inputs; ++i) {
        const TriggerInputSetting& in = mParams.mInputs[i];
        if (in.mIoMode != 0) continue;
        SetTriggerDebounce(i, static_cast<uint32_t>(in.mDebounce));
        SetTriggerInputMode(i, in.mSignalMode);
      }
      mExposure.SetInterval(0);
      mWb.SetInterval(0);
      break;
    }
    default:
      SetTriggerMode(0);
      mExposure.SetInterval(kContinuousExposureInterval);
      mWb.SetInterval(kContinuousWbInterval);
      break;
  }

  {
    std::lock_guard<std::recursive_mutex> attachment(AttachmentLock());
    if (std::shared_ptr<CWQDevice> device = AttachedDevice()) {
      if (mPropertyConfig.mWdrFlag != 0) device->SetWdr(image.mWdr);
      if (mPropertyConfig.mAeInSensor != 0) device->SetWdrParam(image.mAeTarget);
      device->SetExposureTime(image.mExposureTime);
      device->SetAnalogGain(image.mAnalogGain);
      device->SetBlackLevel(image.mBlackLevel);
      // An emulated software trigger keeps the device stream stopped until a
      // trigger: started here, it would deliver frames nobody triggered.
      if (mSoftTriggerEmulation == 0) device->StartDeviceStream();
      if (mPlaying) {
        device->Img_Enable();
      } else {
        device->StopCapture();
      }
    }
  }
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CloseStreamAndSave() {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  double exposure = 0.0;
  if (GetExposureTime(&exposure) == CAMERA_STATUS_SUCCESS) mParams.mImage.mExposureTime = exposure;
  int gain = 0;
  if (GetAnalogGain(&gain) == CAMERA_STATUS_SUCCESS) mParams.mImage.mAnalogGain = gain;
  int power = 0;
  if (GetExtParam(CAMERA_PARAM_COOLER_LEVEL, &power) != CAMERA_STATUS_SUCCESS) power = 0;
  mCoolerPower = power;

  int status = Img_Disable();
  if (status != CAMERA_STATUS_SUCCESS) DebugTraceA("Img_Disable err:%d\n", status);
  StopDeviceStream();
  status = CloseStream();
  if (status != CAMERA_STATUS_SUCCESS) DebugTraceA("CloseStream err:%d\n", status);
  // No frame of the closed stream may be handed out afterwards.
  if (mBucket) mBucket->Reset();
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::ReopenStream(bool updateFramePeriod) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  ResolutionEntry entry{};
  if (GetResolutionEntry(mParams.mImage.mResolutionIndex, &entry) != CAMERA_STATUS_SUCCESS) {
    entry = mDefaultResolution;
  }
  return ReopenStreamAt(entry, updateFramePeriod);
}

int CameraControl::ReopenStreamAt(const ResolutionEntry& entry, bool updateFramePeriod) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  mCurrentResolution = entry;
  SensorInitParams params;
  BuildSensorInitParams(&params);
  if (OpenStreamAndApply(&params) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_FAILED;
  if (updateFramePeriod) UpdateFramePeriod();
  MapMeteringWindows();
  if (mPlaying) {
    StartCapture();
    mLastFrameTimeNs = NowNs();
  }
  return CAMERA_STATUS_SUCCESS;
}

void CameraControl::MapMeteringWindows() {
  const ImageSettingBlock& image = mParams.mImage;
  const int32_t maxWidth = mSensorCapability.mMaxWidth;
  const int32_t maxHeight = mSensorCapability.mMaxHeight;
  if (image.mAeWindow.mWidth > 0 && image.mAeWindow.mHeight > 0) {
    const SensorRect r = MapWindowToSensor(image.mAeWindow, mParams.mAeReference, mParams.mAeReferenceMirror,
                                           mParams.mAeReferenceFlip, mCurrentResolution, maxWidth, maxHeight);
    mExposure.CE_CameraSetAeWindow(r.mLeft, r.mTop, r.mRight - r.mLeft, r.mBottom - r.mTop);
    DebugTraceA("mExposure.CE_CameraSetAeWindow  left:%d,top:%d,width:%d,height:%d\n", r.mLeft, r.mTop,
                r.mRight - r.mLeft, r.mBottom - r.mTop);
  }
  if (image.mWbWindow.mWidth > 0 && image.mWbWindow.mHeight > 0) {
    const SensorRect r = MapWindowToSensor(image.mWbWindow, mParams.mWbReference, mParams.mWbReferenceMirror,
                                           mParams.mWbReferenceFlip, mCurrentResolution, maxWidth, maxHeight);
    mWb.CWB_CameraSetWbWindow(r.mLeft, r.mTop, r.mRight - r.mLeft, r.mBottom - r.mTop);
    DebugTraceA("mWb.CWB_CameraSetWbWindow  left:%d,top:%d,width:%d,height:%d\n", r.mLeft, r.mTop,
                r.mRight - r.mLeft, r.mBottom - r.mTop);
  }
}
