// CameraControl: the camera API of the trigger inputs (two at most) and the output
// lines (four at most). A value for a line is sent to the device only when it
// matters in the line's current mode; a device failure is returned before anything
// is stored, so the stored value is always the one the device last accepted, and a
// value stored for another mode is sent when the line changes to that mode. The
// parameters are written under the state lock: a reconnect on the keep-alive worker
// pushes them all again at the same time.
#include <cstdint>

#include "camera/status_codes.h"
#include "control/camera_control.h"

namespace {

constexpr int32_t kMaxTriggerInputs = 2;
constexpr int32_t kMaxOutputs = 4;

// The output setters that send a value only in strobe mode.
enum class StrobeField { Mode, Delay, Polarity, PulseWidth };

}  // namespace

bool CameraControl::ValidInput(int32_t input) const {
  return input >= 0 && input < mCapability.mTriggerInputCount && input < kMaxTriggerInputs;
}

bool CameraControl::ValidOutput(int32_t output) const {
  return output >= 0 && output < mCapability.mOutputLineCount && output < kMaxOutputs;
}

int CameraControl::CameraSetTriggerDebounce(int32_t input, int32_t microseconds) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!ValidInput(input)) return CAMERA_STATUS_BAD_ARGUMENT;
  if (!HardwareTriggerAllowed()) return CAMERA_STATUS_UNSUPPORTED;
  const int status = SetTriggerDebounce(input, static_cast<uint32_t>(microseconds));
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mParams.mInputs[input].mDebounce = microseconds;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetTriggerInputMode(int32_t input, int32_t signalMode) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!ValidInput(input)) return CAMERA_STATUS_BAD_ARGUMENT;
  if (!HardwareTriggerAllowed()) return CAMERA_STATUS_UNSUPPORTED;
  TriggerInputSetting& in = mParams.mInputs[input];
  if (mParams.mImage.mTriggerMode == 2 && in.mIoMode == 0) {
    const int status = SetTriggerInputMode(input, signalMode);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  in.mSignalMode = signalMode;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraGetTriggerInputMode(CameraControl* handle, int32_t* signalMode) {
  if (handle == nullptr || signalMode == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(handle->mStateLock);
  if (handle->mCapability.mTriggerInputCount <= 0) return CAMERA_STATUS_BAD_ARGUMENT;
  if (!handle->HardwareTriggerAllowed()) return CAMERA_STATUS_UNSUPPORTED;
  *signalMode = handle->mParams.mInputs[0].mSignalMode;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetInputIoMode(int32_t input, int32_t ioMode) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!ValidInput(input)) return CAMERA_STATUS_UNSUPPORTED;
  TriggerInputSetting& in = mParams.mInputs[input];
  if (ioMode == 0 && mParams.mImage.mTriggerMode == 2) {
    // Back to a trigger input: it takes its stored edge and debounce again.
    SetTriggerInputMode(input, in.mSignalMode);
    SetTriggerDebounce(input, static_cast<uint32_t>(in.mDebounce));
  }
  in.mIoMode = static_cast<uint8_t>(ioMode);
  return CAMERA_STATUS_SUCCESS;
}

namespace {

// Sends one strobe value of output i to the device; the camera forwards it.
int SendStrobe(CameraControl& camera, StrobeField field, int32_t output, int32_t value) {
  switch (field) {
    case StrobeField::Mode: return camera.SetStrobeMode(output, value);
    case StrobeField::Delay: return camera.SetStrobeDelay(output, static_cast<uint32_t>(value));
    case StrobeField::Polarity: return camera.SetStrobePolarity(output, value);
    case StrobeField::PulseWidth: return camera.SetStrobePulseWidth(output, static_cast<uint32_t>(value));
  }
  return CAMERA_STATUS_BAD_ARGUMENT;
}

int32_t& StrobeSlot(OutputLineSetting& out, StrobeField field) {
  switch (field) {
    case StrobeField::Mode: return out.mStrobeMode;
    case StrobeField::Delay: return out.mStrobeDelay;
    case StrobeField::Polarity: return out.mStrobePolarity;
    case StrobeField::PulseWidth: break;
  }
  return out.mStrobePulseWidth;
}

}  // namespace

int CameraControl::SetStrobeValue(int field, int32_t output, int32_t value) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!ValidOutput(output)) return CAMERA_STATUS_BAD_ARGUMENT;
  OutputLineSetting& out = mParams.mOutputs[output];
  if (out.mIoMode == OUTPUT_IO_STROBE) {
    const int status = SendStrobe(*this, static_cast<StrobeField>(field), output, value);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  StrobeSlot(out, static_cast<StrobeField>(field)) = value;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetStrobeMode(int32_t output, int32_t mode) {
  return SetStrobeValue(static_cast<int>(StrobeField::Mode), output, mode);
}

int CameraControl::CameraSetStrobeDelay(int32_t output, int32_t microseconds) {
  return SetStrobeValue(static_cast<int>(StrobeField::Delay), output, microseconds);
}

int CameraControl::CameraSetStrobePolarity(int32_t output, int32_t polarity) {
  return SetStrobeValue(static_cast<int>(StrobeField::Polarity), output, polarity);
}

int CameraControl::CameraSetStrobePulseWidth(int32_t output, int32_t microseconds) {
  return SetStrobeValue(static_cast<int>(StrobeField::PulseWidth), output, microseconds);
}

int CameraControl::CameraSetOutputIoMode(int32_t output, int32_t ioMode) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!ValidOutput(output)) return CAMERA_STATUS_UNSUPPORTED;
  OutputLineSetting& out = mParams.mOutputs[output];
  if (ioMode == out.mIoMode) return CAMERA_STATUS_SUCCESS;
  // The line takes the stored values of its new mode first.
  int result = 0;
  switch (ioMode) {
    case OUTPUT_IO_STROBE:
      result |= SetStrobeMode(output, out.mStrobeMode);
      result |= SetStrobePolarity(output, out.mStrobePolarity);
      result |= SetStrobeDelay(output, static_cast<uint32_t>(out.mStrobeDelay));
      result |= SetStrobePulseWidth(output, static_cast<uint32_t>(out.mStrobePulseWidth));
      break;
    case OUTPUT_IO_LEVEL:
      result |= SetOutputIoLevel(output, out.mLevel);
      break;
    case OUTPUT_IO_PWM:
      result |= SetOutputIoPwm(output, static_cast<uint32_t>(out.mPwmCycle), static_cast<uint32_t>(out.mPwmHigh));
      break;
    default:
      break;
  }
  const int modeStatus = SetOutputIoMode(output, ioMode);
  result |= modeStatus;
  // The line is in the new mode only when the device took it.
  if (modeStatus == CAMERA_STATUS_SUCCESS) out.mIoMode = static_cast<uint8_t>(ioMode);
  return result;
}

int CameraControl::CameraSetOutputIoLevel(int32_t output, int32_t level) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!ValidOutput(output)) return CAMERA_STATUS_UNSUPPORTED;
  OutputLineSetting& out = mParams.mOutputs[output];
  if (out.mIoMode == OUTPUT_IO_LEVEL) {
    const int status = SetOutputIoLevel(output, level);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  out.mLevel = static_cast<uint8_t>(level);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetOutputIoPwm(int32_t output, int32_t cycle, int32_t high) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!ValidOutput(output)) return CAMERA_STATUS_UNSUPPORTED;
  if (cycle < high) return CAMERA_STATUS_BAD_ARGUMENT;
  OutputLineSetting& out = mParams.mOutputs[output];
  if (out.mIoMode == OUTPUT_IO_PWM) {
    const int status = SetOutputIoPwm(output, static_cast<uint32_t>(cycle), static_cast<uint32_t>(high));
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  out.mPwmCycle = cycle;
  out.mPwmHigh = high;
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraGetOutputIoPwm(CameraControl* handle, int32_t output, int32_t* cycle, int32_t* high) {
  if (handle == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(handle->mStateLock);
  if (!handle->ValidOutput(output)) return CAMERA_STATUS_UNSUPPORTED;
  const OutputLineSetting& out = handle->mParams.mOutputs[output];
  if (cycle != nullptr) *cycle = out.mPwmCycle;
  if (high != nullptr) *high = out.mPwmHigh;
  return CAMERA_STATUS_SUCCESS;
}
