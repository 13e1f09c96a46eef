#include "camera/frame_reader.h"

#include <chrono>

#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "platform/clock/clock.h"

namespace {

constexpr std::chrono::milliseconds kFrameWait{1000};
// With a substitute clock installed, time moves only when the test moves it, so
// the wait looks at that clock again after each short real slice.
constexpr std::chrono::milliseconds kSubstituteClockSlice{1};

}  // namespace

int FrameReader::GetFrame(std::shared_ptr<CFrameBuffer>* out, int /*timeoutMs*/) {
  if (!out) return CAMERA_STATUS_BAD_ARGUMENT;
  CFrameBucket& b = *mBucket;
  const int32_t status = b.Status();
  if (status != 0) return status;

  std::shared_ptr<CFrameBuffer> frame;
  {
    std::unique_lock<std::mutex> lock(b.mLock);
    if (!b.TakeNewest(this, &frame)) {
      // Wait for a frame that is new to this reader; a completion into the slot
      // this reader got last is not one.
      qz::Clock& clock = qz::CurrentClock();
      auto gotOne = [&] { return b.TakeNewest(this, &frame); };
      if (&clock == &qz::SystemClock()) {
        b.mFrameReady.wait_for(lock, kFrameWait, gotOne);
      } else {
        const auto deadline = clock.Now() + kFrameWait;
        while (!gotOne() && clock.Now() < deadline) {
          b.mFrameReady.wait_for(lock, kSubstituteClockSlice);
        }
      }
    }
    if (frame) mLastFrame = frame;
  }
  if (!frame) return CAMERA_STATUS_TIMEOUT;
  *out = std::move(frame);
  return CAMERA_STATUS_SUCCESS;
}

void FrameReader::ReleaseFrame(CFrameBuffer* frame) { mBucket->Release(frame); }

void FrameReader::ReturnFrame(std::shared_ptr<CFrameBuffer> frame) { mBucket->Release(frame.get()); }
