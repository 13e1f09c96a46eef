// CameraControl: the camera API of white balance: automatic or manual mode, the
// gains, the one-shot request and the white-balance window.
#include <algorithm>
#include <chrono>

#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/debug_trace.h"
#include "platform/clock/clock.h"

namespace {

constexpr std::chrono::milliseconds kOneShotWait{1000};
// With a substitute clock the wait looks at that clock again after each short slice.
constexpr std::chrono::milliseconds kSubstituteClockSlice{1};

// The upper bound is tested first. With a range of 100–4000, a gain of 5000 gives 4000 and a gain
// of 50 gives 100.
int32_t ClampGain(int32_t gain, int32_t lo, int32_t hi) {
  if (gain > hi) return hi;
  if (gain < lo) return lo;
  return gain;
}

}  // namespace

// Passes the mode to the white-balance component and stores it in the parameters, where
// CameraSetWbGain and CameraOneShotWb test for mode 1. Any value is accepted.
int CameraControl::CameraSetWbMode(uint8_t mode) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  mWb.CWB_SetWbMode(mode);
  mParams.mImage.mWbMode = mode;
  DebugTraceA("CameraSetWbMode  %d\n", mode);
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetWbGain(uint16_t red, uint16_t green, uint16_t blue) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  // While the mode is 1 the gains are refused. Otherwise they are clamped to the capability ranges
  // and stored in the parameters only; nothing here passes them to mWb.
  if (mParams.mImage.mWbMode == 1) return CAMERA_STATUS_BAD_ARGUMENT;
  int32_t* gains = mParams.mImage.mWbGain;
  gains[0] = ClampGain(red, mCapability.mWbRedMin, mCapability.mWbRedMax);
  gains[1] = ClampGain(green, mCapability.mWbGreenMin, mCapability.mWbGreenMax);
  gains[2] = ClampGain(blue, mCapability.mWbBlueMin, mCapability.mWbBlueMax);
  return CAMERA_STATUS_SUCCESS;
}

// Reads the CameraControl given by handle, under that object's state lock. Any output pointer may
// be null to skip that channel. The stored int32 gains are cast to uint16.
int CameraControl::CameraGetWbGain(CameraControl* handle, uint16_t* red, uint16_t* green, uint16_t* blue) {
  if (handle == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(handle->mStateLock);
  const int32_t* gains = handle->mParams.mImage.mWbGain;
  if (red != nullptr) *red = static_cast<uint16_t>(gains[0]);
  if (green != nullptr) *green = static_cast<uint16_t>(gains[1]);
  if (blue != nullptr) *blue = static_cast<uint16_t>(gains[2]);
  return CAMERA_STATUS_SUCCESS;
}

// Reads the component's served counter, then posts the one-shot request. In trigger mode 0 it
// waits up to one second for the counter to change. It returns success whether or not the request
// was served in time.
int CameraControl::CameraOneShotWb() {
  uint32_t before = 0;
  bool wait = false;
  {
    std::lock_guard<CameraStateLock> lock(mStateLock);
    if (mExtract.mOneShotWb == 0) return CAMERA_STATUS_UNSUPPORTED;
    if (mParams.mImage.mWbMode == 1) return CAMERA_STATUS_BAD_ARGUMENT;
    before = mWb.OneShotServed();
    mWb.CWB_OneShot();
    // Only trigger mode 0 waits; any other mode returns right after posting the request.
    wait = mParams.mImage.mTriggerMode == 0;
  }
  if (!wait) return CAMERA_STATUS_SUCCESS;
  // Without the state lock, so the frame path can serve the request; the frame step
  // wakes every waiter after each frame.
  const auto served = [&] { return mWb.OneShotServed() != before; };
  std::unique_lock<std::mutex> lock(mWaitMutex);
  qz::Clock& clock = qz::CurrentClock();
  // With the system clock, the condition variable waits on the predicate directly. With any other
  // clock, the loop tests served() and that clock after each 1 ms slice, because wait_for measures
  // real time rather than the substitute clock's time.
  if (&clock == &qz::SystemClock()) {
    mFrameProcessed.wait_for(lock, kOneShotWait, served);
  } else {
    const auto deadline = clock.Now() + kOneShotWait;
    while (!served() && clock.Now() < deadline) mFrameProcessed.wait_for(lock, kSubstituteClockSlice);
  }
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraSetWbWindow(int32_t left, int32_t top, int32_t width, int32_t height) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  // StoreWindow keeps the requested window with its reference, mirror and flip, and returns the
  // matching sensor rectangle. The component receives that rectangle as left, top, width and
  // height.
  const SensorRect r = StoreWindow(&mParams.mImage.mWbWindow, &mParams.mWbReference, &mParams.mWbReferenceMirror,
                                   &mParams.mWbReferenceFlip, left, top, width, height);
  mWb.CWB_CameraSetWbWindow(r.mLeft, r.mTop, r.mRight - r.mLeft, r.mBottom - r.mTop);
  const WindowRect& w = mParams.mImage.mWbWindow;
  DebugTraceA("CameraSetWbWindow  left:%d,top:%d,width:%d,height:%d\n", w.mLeft, w.mTop, w.mWidth, w.mHeight);
  return CAMERA_STATUS_SUCCESS;
}

// Gives back the stored window through ReportWindow, using the stored reference, mirror and flip.
// Any translation back to the caller's frame is done there.
int CameraControl::CameraGetWbWindow(int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
  std::lock_guard<CameraStateLock> lock(mStateLock);
  ReportWindow(mParams.mImage.mWbWindow, mParams.mWbReference, mParams.mWbReferenceMirror, mParams.mWbReferenceFlip,
               left, top, width, height);
  return CAMERA_STATUS_SUCCESS;
}
