/*
 * Runs an SDK camera's capture thread. RunSdkGrabLoop plays the camera and then loops. Each pass
 * measures the capture rate, pulls a raw frame and converts it into a free pooled buffer. It draws
 * the overlay, feeds SdkRecording while recording is on and pushes the buffer to the display queue
 * unless the view is frozen. Every borrowed frame is released, and the buffer of a dropped frame
 * goes back to the pool. A mutex guards CViewShared's record status, because the thread writes it
 * while the view reads it.
 */
#include "apps/measurement/video/video_grab.h"

#include <unistd.h>

#include <chrono>

#include "apps/measurement/video/capture_file_names.h"
#include "apps/measurement/video/frame_rate.h"

namespace quantora {

namespace {

class RealClock : public CGrabClock {
 public:
  // A steady clock, so the rate periods are not disturbed by changes to the wall clock.
  uint64_t NowMs() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// The camera's recording through the library: a file is started only once a
// capture rate was measured, under a reserved unique name; a refused frame (the
// file is full, or the size changed) completes the file and the same frame
// starts the next one; failures to start wait a second before the next try.
class SdkRecording {
 public:
  SdkRecording(const SdkGrabSetup& setup, CGrabClock& clock) : s_(setup), clock_(clock) {}

  void Frame(uint8_t* image, FrameHead* head, float captureRate) {
    if (open_ && !Write(image, head)) {
      // Sampled before Close ends the file.
      const bool wroteAny = framesInFile_ > 0;
      Close();
      // A file that took no frame at all is a failure, not a full file.
      if (!wroteAny) throttle_.Failed(clock_.NowMs());
    }
    // No file starts until a rate period has produced a positive capture rate; the negated test
    // also rejects NaN.
    if (open_ || !(captureRate > 0.0f)) return;
    const uint64_t now = clock_.NowMs();
    // After a failure the throttle holds off further tries until it is due again.
    if (!throttle_.Due(now)) return;
    std::string error;
    const std::string folder = s_.recordFolder ? s_.recordFolder() : std::string();
    const std::string path = ReserveRecordFile(folder, s_.nickname, clock_.Wall(), &error);
    if (path.empty()) {
      Fail(now, error);
      return;
    }
    if (s_.api->CameraStartRecord(s_.handle, path.c_str(), 0, 1000000, AviFrameRate(captureRate, 0)) != 0) {
      ::unlink(path.c_str());
      Fail(now, "cannot write " + path);
      return;
    }
    open_ = true;
    framesInFile_ = 0;
    throttle_.Succeeded();
    ++files_;
    // Published after ++files_, so the status already counts this file.
    Publish(RecordStatus::Recording, path, {});
    // The frame that triggered the start goes into the new file; if even that write fails, the
    // file is closed and counted as a failure.
    if (!Write(image, head)) {
      Close();
      Fail(now, "cannot write " + path);
    }
  }

  void Stop() {
    if (open_) Close();
    // Publishes Off only once, so repeated Stop calls from the loop do not rewrite the shared
    // status on every frame.
    if (published_ != RecordStatus::Off) Publish(RecordStatus::Off, {}, {});
  }

 private:
  bool Write(uint8_t* image, FrameHead* head) {
    if (s_.api->CameraRecordFrame(s_.handle, image, head) != 0) return false;
    ++framesInFile_;
    return true;
  }
  void Close() {
    s_.api->CameraStopRecord(s_.handle);
    open_ = false;
  }
  void Fail(uint64_t now, const std::string& error) {
    throttle_.Failed(now);
    Publish(RecordStatus::Retrying, {}, error);
  }
  void Publish(RecordStatus::State state, const std::string& path, const std::string& error) {
    published_ = state;
    RecordStatus status;
    status.state = state;
    status.path = path;
    status.error = error;
    status.files = files_;
    s_.shared->SetRecordStatus(status);
  }

  // A reference: the setup belongs to the caller of RunSdkGrabLoop and lives for the whole run of
  // the loop.
  const SdkGrabSetup& s_;
  CGrabClock& clock_;
  CRetryThrottle throttle_;
  bool open_ = false;
  uint64_t framesInFile_ = 0;
  uint32_t files_ = 0;
  RecordStatus::State published_ = RecordStatus::Off;
};

}  // namespace

CGrabClock& RealGrabClock() {
  static RealClock clock;
  return clock;
}

void CViewShared::SetRecordStatus(const RecordStatus& status) {
  // Pairs with GetRecordStatus, which returns a copy taken under the same lock.
  std::lock_guard<std::mutex> lock(mStatusLock);
  mStatus = status;
}

RecordStatus CViewShared::GetRecordStatus() const {
  std::lock_guard<std::mutex> lock(mStatusLock);
  return mStatus;
}

void RunSdkGrabLoop(const SdkGrabSetup& s, std::stop_token stop) {
  const qz::app::QzCameraApi& api = *s.api;
  // Tests pass a stepping clock; otherwise the shared real clock is used.
  CGrabClock& clock = s.clock != nullptr ? *s.clock : RealGrabClock();
  CFrameQueues& queues = s.shared->queues;
  SdkRecording recording(s, clock);

  api.CameraPlay(s.handle);
  bool started = false;
  uint64_t previousTick = 0;
  uint64_t previousCaptured = 0;
  uint64_t posted = 0;
  float captureRate = 0.0f;

  while (!stop.stop_requested()) {
    CameraFrameStatistic statistic{};
    const bool counted = api.CameraGetFrameStatistic(s.handle, &statistic) == 0;
    const uint64_t now = clock.NowMs();
    if (counted) {
      // The first counted sample, or a clock that went backwards, only sets the baseline.
      if (!started || now < previousTick) {
        started = true;
        previousTick = now;
        previousCaptured = statistic.mCaptured;
      } else if (now - previousTick >= kRatePeriodMs) {
        const uint64_t elapsed = now - previousTick;
        // The counter starts again from zero when the camera was reopened.
        const uint64_t captured = statistic.mCaptured >= previousCaptured ? statistic.mCaptured - previousCaptured
                                                                           : statistic.mCaptured;
        // For example, 300 frames counted over 1000 ms give RateOf(300, 1000); posted counts the
        // frames pushed for display in the same period.
        captureRate = RateOf(captured, elapsed);
        s.poster->PostUpdateFps(captureRate, RateOf(posted, elapsed));
        posted = 0;
        previousTick = now;
        previousCaptured = statistic.mCaptured;
      }
    }

    const bool recordingOn = s.shared->recording.load();
    // Frozen and not recording: no frame is pulled, and any open file is completed.
    if (s.shared->frozen.load() && !recordingOn) {
      recording.Stop();
      clock.SleepMs(kGrabIdleSleepMs);
      continue;
    }

    void* frame = nullptr;
    if (api.CameraGetRawFrame(s.handle, &frame, kGrabWaitMs) != 0) {
      clock.SleepMs(kGrabIdleSleepMs);
      continue;
    }

    BufferRef buffer;
    // Waits for a free buffer while holding the raw frame; a stop request during the wait breaks
    // out.
    while (!(buffer = queues.TakeFree())) {
      if (stop.stop_requested()) break;
      clock.SleepMs(kGrabIdleSleepMs);
    }
    if (!buffer) {
      // Released before the loop ends so that no frame is left borrowed.
      api.CameraReleaseRawFrame(s.handle, frame);
      break;
    }

    FrameHead& head = buffer->mHead;
    head = FrameHead{};
    uint8_t* pixels = api.CameraGetFrameData(s.handle, frame, &head);
    const bool sized = pixels != nullptr && head.mWidth > 0 && head.mHeight > 0 &&
                       buffer->Reserve(static_cast<size_t>(head.mWidth) * static_cast<size_t>(head.mHeight) * 4);
    if (!sized || api.CameraProcessFrame(s.handle, &head, pixels, buffer->Data()) != 0) {
      queues.ReturnFree(std::move(buffer));
      api.CameraReleaseRawFrame(s.handle, frame);
      continue;
    }
    // A frame in another format is never shown; the next comes in BGR8.
    if (head.mMediaType != CAMERA_MEDIA_TYPE_BGR8) {
      api.CameraSetIspOutFormat(s.handle, CAMERA_MEDIA_TYPE_BGR8);
      queues.ReturnFree(std::move(buffer));
      api.CameraReleaseRawFrame(s.handle, frame);
      continue;
    }
    api.CameraDrawOverlay(s.handle, buffer->Data(), &head);

    // Frames are recorded even when frozen, since the case of frozen without recording left
    // earlier.
    if (recordingOn) {
      recording.Frame(buffer->Data(), &head, captureRate);
    } else {
      recording.Stop();
    }

    // Frozen only reaches here while recording: the frame was recorded but is not displayed.
    if (s.shared->frozen.load()) {
      queues.ReturnFree(std::move(buffer));
    } else {
      queues.PushDisplay(std::move(buffer));
      s.poster->PostNewFrame();
      ++posted;
    }
    api.CameraReleaseRawFrame(s.handle, frame);
  }
  // Completes an open file after the stop request, then pauses the camera played at the start.
  recording.Stop();
  api.CameraPause(s.handle);
}

void CGrabThread::Start(std::function<void(std::stop_token)> body) {
  // A second Start ends the previous thread first, so one CGrabThread runs at most one thread.
  StopAndJoin();
  mThread = std::jthread(std::move(body));
}

void CGrabThread::StopAndJoin() {
  // Not joinable means never started or already joined, so repeated calls do nothing.
  if (!mThread.joinable()) return;
  mThread.request_stop();
  mThread.join();
}

}  // namespace quantora
