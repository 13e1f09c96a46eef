// CameraControl: the camera API of the image processing: sharpness, saturation,
// contrast, the tone curve's gamma and contrast, the output format, mirroring,
// monochrome output and the dead-pixel correction. Each value goes to the image
// processing (which takes it over at its next frame) and into the parameters.
#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/debug_trace.h"

namespace {

// Clamps value into [lo, hi], checking hi first: with limits 0 and 100, 250 gives 100 and -5 gives
// 0. If lo exceeds hi, a value above hi gives hi and any other value gives lo.
int32_t ClampTo(int32_t value, int32_t lo, int32_t hi) {
  if (value > hi) return hi;
  if (value < lo) return lo;
  return value;
}

}  // namespace

// Sharpness, saturation and contrast only need the device parameters to have been read, not a
// ready stream. Out-of-range input is clamped rather than refused, so the call succeeds and the
// clamped value is the one stored: with limits 0..100, a request of 250 stores 100.
int CameraControl::CameraSetSharpness(int32_t value) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!mDeviceParamsValid) return CAMERA_STATUS_FAILED;
  value = ClampTo(value, mCapability.mSharpnessMin, mCapability.mSharpnessMax);
  mIsp.SetSharpness(value);
  mParams.mImage.mSharpness = value;
  DebugTraceA("CameraSetSharpness  %d\n", value);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetSaturation(int32_t value) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!mDeviceParamsValid) return CAMERA_STATUS_FAILED;
  value = ClampTo(value, mCapability.mSaturationMin, mCapability.mSaturationMax);
  mIsp.SetSaturation(value);
  mParams.mImage.mSaturation = value;
  DebugTraceA("CameraSetSaturation  %d\n", value);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetContrast(int32_t value) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!mDeviceParamsValid) return CAMERA_STATUS_FAILED;
  value = ClampTo(value, mCapability.mContrastMin, mCapability.mContrastMax);
  mIsp.SetContrast(value);
  mParams.mImage.mContrast = value;
  DebugTraceA("CameraSetContrast  %d\n", value);
  return CAMERA_STATUS_SUCCESS;
}

// Static form that takes the camera as a handle; a null handle is refused before any lock is
// taken. The gamma is stored only when the image processing accepted it, so the stored value
// follows the last one applied.
int CameraControl::CameraSetGamma(CameraControl* handle, int32_t value) {
  if (handle == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(handle->mStateLock);
  value = ClampTo(value, handle->mCapability.mGammaMin, handle->mCapability.mGammaMax);
  const int status = handle->mIsp.SetGamma(value);
  if (status == CAMERA_STATUS_SUCCESS) handle->mParams.mImage.mGamma = value;
  return status;
}

// Same pattern as CameraSetGamma, for the tone curve's contrast and its own capability limits.
int CameraControl::CameraSetLutContrast(CameraControl* handle, int32_t value) {
  if (handle == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(handle->mStateLock);
  value = ClampTo(value, handle->mCapability.mLutContrastMin, handle->mCapability.mLutContrastMax);
  const int status = handle->mIsp.SetLutContrast(value);
  if (status == CAMERA_STATUS_SUCCESS) handle->mParams.mImage.mLutContrast = value;
  return status;
}

// Unlike the clamped setters, this one needs ReadyStatus to pass.
int CameraControl::CameraSetIspOutFormat(uint32_t mediaType) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  // The processed grey type is delivered as Mono8.
  if (mediaType == CAMERA_MEDIA_TYPE_MONO) mediaType = CAMERA_MEDIA_TYPE_MONO8;
  // A type no converter can write is refused and nothing is stored: stored, it would
  // leave every later frame unconverted.
  const int status = mIsp.SetOutputFormat(mediaType);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mParams.mImage.mOutputFormat = mediaType;
  DebugTraceA("CameraSetIspOutFormat  MediaTypeMode:0X%x\n", mediaType);
  return CAMERA_STATUS_SUCCESS;
}

// Direction 0 is the horizontal mirror kept in mMirror, and 1 the vertical flip kept in mFlip.
// CameraSetResolutionEx reads these two fields to turn the offsets it is given into sensor
// coordinates.
int CameraControl::CameraSetMirror(int32_t direction, uint8_t on) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  if (direction != 0 && direction != 1) return CAMERA_STATUS_BAD_ARGUMENT;
  mIsp.SetMirror(direction, on);
  if (direction == 0) {
    mParams.mImage.mMirror = on;
  } else {
    mParams.mImage.mFlip = on;
  }
  return CAMERA_STATUS_SUCCESS;
}

// The byte is stored as given, so any nonzero value is kept; the dead-pixel setter instead stores
// 0 or 1.
int CameraControl::CameraSetMonochrome(uint8_t on) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (const int status = ReadyStatus(); status != CAMERA_STATUS_SUCCESS) return status;
  mParams.mImage.mMonochrome = on;
  mIsp.SetMonochrome(on);
  DebugTraceA("CameraSetMonochrome  %d\n", on);
  return CAMERA_STATUS_SUCCESS;
}

// Takes only the lock and checks no state, so it works before CameraInit too. The stored flag is
// reduced to 0 or 1, while the image processing gets the raw byte.
int CameraControl::CameraSetDeadPixelCorrection(uint8_t on) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  mParams.mImage.mDeadPixel = on != 0 ? 1 : 0;
  mIsp.SetDeadPixelCorrection(on);
  return CAMERA_STATUS_SUCCESS;
}
