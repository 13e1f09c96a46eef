// CameraControl: the road of one frame: the wait with the rule that decides when a
// device counts as lost, the frame's data (down-scaled when asked), the release, one
// pass of the pipeline, the pull of a processed image, and the reconnection of a lost
// camera when the keep-alive registry offers its device again.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "camera/frame_bucket.h"
#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "control/camera_control.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

thread_local bool CameraControl::tInKeepAliveCheck = false;

namespace {

constexpr uint32_t kLostPollSleepMs = 10;
constexpr int64_t kNsPerMs = 1'000'000;

}  // namespace

uint32_t CameraControl::LossLimitMs(double framePeriodUs, double exposureUs) {
  const double l = std::max(framePeriodUs, exposureUs) / 1000.0;
  double limit = 5000.0;
  if (l >= 5000.0) {
    limit = l + 4000.0;
  } else if (l >= 2500.0) {
    limit = 2.0 * l + 500.0;
  }
  return static_cast<uint32_t>(limit);
}

// With the state lock held, after the pool answered `status` without a frame.
bool CameraControl::LossRuleSaysLostLocked(int status) {
  // The receiver itself reported the loss.
  if (status == CAMERA_STATUS_DEVICE_LOST) return true;
  // A paused camera delivers nothing by design: polling it is not a loss.
  if (!mPlaying) return false;
  const int32_t mode = mParams.mImage.mTriggerMode;
  if (mode == 1 || mode == 2) return !IsAlive();
  if (status != CAMERA_STATUS_TIMEOUT) return false;
  double period = 0.0, exposure = 0.0;
  GetFramePeriod(&period);
  GetExposureTime(&exposure);
  const int64_t sinceMs = (NowNs() - mLastFrameTimeNs) / kNsPerMs;
  return sinceMs >= static_cast<int64_t>(LossLimitMs(period, exposure));
}

void CameraControl::HandleDeviceLostLocked() {
  CloseStreamAndSave();
  DetachDevice();
  if (MarkReconnectRegistered()) SyncKeepAlive();
}

int CameraControl::CameraGetRawFrame(std::shared_ptr<CFrameBuffer>* frame, int waitMs) {
  if (frame == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  frame->reset();
  if (ReconnectRegistered()) {
    qz::SleepMs(kLostPollSleepMs);
    return CAMERA_STATUS_DEVICE_LOST;
  }
  // The reader changes only in CameraInit and CameraUninit, never while frames are
  // waited for; the wait itself runs without the state lock.
  FrameReader* reader = mReader;
  if (reader == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  std::shared_ptr<CFrameBuffer> got;
  const int status = reader->GetFrame(&got, waitMs);

  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (status == CAMERA_STATUS_SUCCESS && got) {
    if (mParams.mImage.mTriggerMode == 1 && mSoftTriggerEmulation != 0) {
      if (mSoftTriggerOwed <= 0) {
        reader->ReturnFrame(std::move(got));
        return CAMERA_STATUS_FRAME_DROPPED;
      }
      --mSoftTriggerOwed;
    }
    *frame = std::move(got);
    mLastFrameTimeNs = NowNs();
    return CAMERA_STATUS_SUCCESS;
  }
  // Another wait found the loss meanwhile.
  if (ReconnectRegistered()) return CAMERA_STATUS_DEVICE_LOST;
  if (!LossRuleSaysLostLocked(status)) return CAMERA_STATUS_TIMEOUT;
  HandleDeviceLostLocked();
  mLastFrameTimeNs = NowNs();
  DebugTraceA("lost device register!!!!\n");
  return CAMERA_STATUS_TIMEOUT;
}

uint8_t* CameraControl::CameraGetFrameData(CFrameBuffer* frame, FrameHead* head) {
  if (frame == nullptr || head == nullptr || frame->Data() == nullptr) return nullptr;
  std::lock_guard<CameraStateLock> lock(mStateLock);
  uint8_t* pixels = frame->Data() + frame->mDataOffset;
  *head = frame->mFrameHead;
  const int32_t targetWidth = mCurrentResolution.mResizeWidth & ~1;
  const int32_t targetHeight = mCurrentResolution.mResizeHeight & ~1;
  if (mCurrentResolution.mResizeWidth <= 0 || mCurrentResolution.mResizeHeight <= 0) return pixels;
  // A resize beyond the sensor's own sizes (a preset of a damaged capability) is not
  // made: the frame is handed out at its own size.
  if (!ResizeFits(mCurrentResolution)) return pixels;
  // Only 8-bit frames are resized; a deeper frame is handed out as it came rather
  // than squeezed into a buffer of one byte per pixel.
  if (MediaTypeBitsPerPixel(head->mMediaType) != 8 || targetWidth < 2 || targetHeight < 2) return pixels;
  if (head->mWidth < 2 || head->mHeight < 2) return pixels;
  const size_t sourceBytes = static_cast<size_t>(head->mWidth) * static_cast<size_t>(head->mHeight);
  if (frame->mDataOffset > frame->Capacity() || sourceBytes > frame->Capacity() - frame->mDataOffset) {
    return pixels;
  }
  const uint64_t targetBytes = uint64_t{static_cast<uint32_t>(targetWidth)} * static_cast<uint32_t>(targetHeight);
  if (targetBytes > static_cast<uint64_t>(INT32_MAX)) return pixels;  // the head's size field cannot say it
  if (mResizeBufferSize < targetBytes) {
    mResizeBuffer.reset();
    mResizeBufferSize = 0;
    mResizeBuffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(targetBytes)]);
    if (!mResizeBuffer) {
      // Out of memory: the frame goes out unscaled rather than not at all.
      DebugTraceA("resize buffer of %llu bytes not allocated\n", static_cast<unsigned long long>(targetBytes));
      return pixels;
    }
    mResizeBufferSize = static_cast<size_t>(targetBytes);
  }
  if (!mDownscaler.Run(pixels, head->mWidth, head->mHeight, mResizeBuffer.get(), targetWidth, targetHeight)) {
    return pixels;
  }
  head->mWidth = targetWidth;
  head->mHeight = targetHeight;
  head->mDataBytes = static_cast<int32_t>(targetBytes);
  return mResizeBuffer.get();
}

int CameraControl::CameraReleaseRawFrame(CFrameBuffer* frame) {
  if (frame == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(mStateLock);
  if (mReader != nullptr) mReader->ReleaseFrame(frame);
  if (mParams.mImage.mTriggerMode == 1 && mSoftTriggerEmulation != 0 && mSoftTriggerOwed <= 0) {
    StopDeviceStream();
  }
  return CAMERA_STATUS_SUCCESS;
}

int CameraControl::CameraProcessFrame(FrameHead* head, uint8_t* raw, uint8_t* out, size_t outCapacity) {
  if (head == nullptr || raw == nullptr || out == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<CameraStateLock> lock(mStateLock);
  ImageSettingBlock& image = mParams.mImage;

  // Automatic exposure.
  if (mExtract.mAeSupported != 0) {
    mExposure.SetWbGain(image.mWbGain[0], image.mWbGain[1], image.mWbGain[2]);
    uint32_t lines = 0;
    mExposure.CE_ProcessFrame(*head, raw, mParams.mAeMeteringMode, &lines, &image.mAnalogGain);
    const uint32_t currentLines =
        head->mLineTimeUs != 0.0 ? static_cast<uint32_t>(head->mExposureTimeUs / head->mLineTimeUs + 0.5) : 0;
    if (mExposure.AeOn()) {
      if (lines != currentLines) SetExposureLines(lines);
      if (mExposure.AeOn() && image.mAnalogGain != head->mAnalogGain) SetAnalogGain(image.mAnalogGain);
    }
  }

  // White balance.
  mWb.CWB_ApplyPendingSettings();
  mWb.CWB_ProcessFrame(raw, *head, &image.mWbGain[0], &image.mWbGain[1], &image.mWbGain[2], mParams.mWbSwitch);
  if (mWb.Mode() == 1 && mWb.AutoAllowed()) mWb.CWB_StepGains(&image.mWbGain[0], &image.mWbGain[1], &image.mWbGain[2]);

  // One-shot white balance waits for this.
  {
    std::lock_guard<std::mutex> wait(mWaitMutex);
    mFrameProcessed.notify_all();
  }

  // Image processing.
  uint8_t means[5] = {};
  mExposure.ChannelMeans(means);
  mIsp.SetChannelMeans(means[0], means[2], means[3], means[4]);
  FrameHead outHead{};
  const int status = mIsp.ProcessFrame(*head, raw, &outHead, out, outCapacity, image.mWbGain[0], image.mWbGain[1],
                                       image.mWbGain[2]);
  if (status == CAMERA_STATUS_SUCCESS) *head = outHead;
  return status;
}

uint8_t* CameraControl::CameraGetImage(FrameHead* head) {
  {
    std::lock_guard<CameraStateLock> lock(mStateLock);
    if (mCallbackMode != 0) return nullptr;
  }
  std::shared_ptr<CFrameBuffer> frame;
  if (CameraGetRawFrame(&frame, 1000) != CAMERA_STATUS_SUCCESS) return nullptr;
  FrameHead rawHead{};
  uint8_t* raw = CameraGetFrameData(frame.get(), &rawHead);
  if (raw == nullptr) {
    CameraReleaseRawFrame(frame.get());
    return nullptr;
  }
  std::lock_guard<CameraStateLock> lock(mStateLock);
  const size_t needed = static_cast<size_t>(std::max(rawHead.mWidth, 0)) *
                        static_cast<size_t>(std::max(rawHead.mHeight, 0)) * 4;
  if (mRGBFrameSize < needed) {
    mRGBFrame.reset();
    mRGBFrameSize = 0;
    mRGBFrame.reset(new (std::nothrow) uint8_t[needed]);
    if (!mRGBFrame) {
      DebugTraceA("image buffer of %zu bytes not allocated\n", needed);
      CameraReleaseRawFrame(frame.get());
      return nullptr;
    }
    mRGBFrameSize = needed;
  }
  const int status = CameraProcessFrame(&rawHead, raw, mRGBFrame.get(), mRGBFrameSize);
  CameraReleaseRawFrame(frame.get());
  if (status != CAMERA_STATUS_SUCCESS) return nullptr;
  if (head != nullptr) *head = rawHead;
  return mRGBFrame.get();
}

int CameraControl::KeepAliveCheck(const LiveDeviceList* devices) {
  if (devices == nullptr || devices->empty()) return -1;
  struct OnWorker {
    OnWorker() { tInKeepAliveCheck = true; }
    ~OnWorker() { tInKeepAliveCheck = false; }
  } onWorker;

  std::lock_guard<CameraStateLock> lock(mStateLock);
  // Reconnected already, or closing: only the registry may still need bringing in line.
  if (!ReconnectRegistered() || RegistrationClosed()) {
    SyncKeepAlive();
    return -1;
  }
  char serial[32];
  GetKeptSerialNumber(serial);
  for (const std::shared_ptr<CWQDevice>& device : *devices) {
    if (!device) continue;
    bool match = false;
    {
      std::lock_guard<std::recursive_mutex> attachment(AttachmentLock());
      match = device->MatchSerialNumber(serial) != 0;
    }
    if (!match) continue;
    if (AttachDevice(device) != CAMERA_STATUS_SUCCESS) {
      // Present but cannot be opened (yet): the camera stays lost and registered.
      DebugTraceA("reconnect device err\n");
      return 0;
    }
    mCoolerPower = 0;
    if (ReopenStream(true) != CAMERA_STATUS_SUCCESS) {
      DebugTraceA("reconnect device err\n");
      DetachDevice();
      return 0;
    }
    if (ClearReconnectRegistered()) SyncKeepAlive();
    return 0;
  }
  return -1;
}
