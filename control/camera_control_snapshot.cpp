// CameraControl: one frame into the caller's hands at the snapshot resolution, the
// stream switched to it and back when it differs from the preview's.
#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "platform/debugout/debug_trace.h"

namespace {

bool SameOutputSize(const ResolutionEntry& a, const ResolutionEntry& b) {
  return a.mWidth == b.mWidth && a.mHeight == b.mHeight;
}

}  // namespace

int CameraControl::CameraSnapToBuffer(std::shared_ptr<CFrameBuffer>* frame, FrameHead* head, uint8_t** pixels) {
  if (frame == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  frame->reset();
  if (pixels != nullptr) *pixels = nullptr;
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (!mInitialised) return CAMERA_STATUS_NOT_INITIALIZED;
  if (!mDeviceParamsValid) return CAMERA_STATUS_FAILED;

  const bool wasPlaying = mPlaying;
  const int32_t savedIndex = mParams.mImage.mResolutionIndex;
  const ResolutionEntry savedResolution = mCurrentResolution;
  FrameHead current{};
  GetFrameInfo(&current);

  if (!wasPlaying) {
    if (StartCapture() != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_FAILED;
    mPlaying = true;
  }

  int result = CAMERA_STATUS_SUCCESS;
  bool waitForFrame = true;
  const ResolutionEntry snapshot = mParams.mSnapshotResolution;
  const bool switched = snapshot.mWidth != 0 && !SameOutputSize(snapshot, mCurrentResolution);
  if (switched) {
    mParams.mImage.mResolutionIndex = snapshot.mIndex;
    CloseStreamAndSave();
    DebugTraceA("CameraSnapToBuffer 1!!!\n");
    // Opened at the snapshot entry itself: a custom snapshot region shares index 255
    // with the preview's custom region and must not be looked up by it.
    if (ReopenStreamAt(snapshot, false) != CAMERA_STATUS_SUCCESS) {
      result = CAMERA_STATUS_FAILED;
      waitForFrame = false;
    }
  }

  while (waitForFrame) {
    if (mParams.mImage.mTriggerMode == 1) CameraSoftTrigger();
    std::shared_ptr<CFrameBuffer> got;
    const int status = mReader != nullptr ? mReader->GetFrame(&got, 1000) : CAMERA_STATUS_NOT_INITIALIZED;
    if (status == CAMERA_STATUS_SUCCESS && got) {
      if (mParams.mImage.mTriggerMode == 1 && mSoftTriggerEmulation != 0 && mSoftTriggerOwed > 0) {
        --mSoftTriggerOwed;  // this frame is the one the trigger above owed
      }
      if (pixels != nullptr) *pixels = got->Data() != nullptr ? got->Data() + got->mDataOffset : nullptr;
      if (head != nullptr) {
        *head = got->mFrameHead;
        head->mExposureTimeUs = current.mExposureTimeUs;
        head->mLineTimeUs = current.mLineTimeUs;
        head->mAnalogGain = current.mAnalogGain;
      }
      *frame = std::move(got);
      result = CAMERA_STATUS_SUCCESS;
      break;
    }
    if (status == CAMERA_STATUS_TIMEOUT) {
      result = CAMERA_STATUS_TIMEOUT;
      break;
    }
    // -38, or any other word the receiver stopped with: the device is gone. Waiting
    // again would only spin, with the state lock held, on a pool that stays stopped.
    HandleDeviceLostLocked();
    DebugTraceA("lost device register!!!!\n");
    result = CAMERA_STATUS_TIMEOUT;
    break;
  }

  if (!wasPlaying) {
    StopCapture();
    mPlaying = false;
  }
  if (switched) {
    mParams.mImage.mResolutionIndex = savedIndex;
    mCurrentResolution = savedResolution;
    CloseStreamAndSave();
    DebugTraceA("CameraSnapToBuffer 1!!!\n");
    if (ReopenStream(true) != CAMERA_STATUS_SUCCESS) HandleDeviceLostLocked();
  }
  return result;
}
